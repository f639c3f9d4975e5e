// The console thread: reading standard input with a poll timeout, so the thread notices the stop
// request, and cutting what it reads into lines for the server's queue.
#include "Server/App/ConsoleInput.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

void CConsoleLineReader::Feed(const char* pData, size_t Length)
{
    for (size_t i = 0; i < Length; ++i)
    {
        const char Character = pData[i];
        if (!m_bDiscarding)
            m_Line += Character;
        if (Character == '\n')
        {
            if (!m_bDiscarding)
                m_Sink(m_Line);
            m_Line.clear();
            m_bDiscarding = false;
        }
        else if (m_Line.size() >= kMaxLine)
        {
            m_Line.clear(); // no room left for the line feed: the line is too long
            m_bDiscarding = true;
        }
    }
}

CConsoleInput::CConsoleInput(int Descriptor, CConsoleLineReader::tSink Sink)
    : Thread("InputThread"), m_Descriptor(Descriptor), m_Reader(std::move(Sink))
{
}

CConsoleInput::~CConsoleInput()
{
    Stop();
}

void CConsoleInput::Stop()
{
    m_Stop.Signal();
    Join();
}

int CConsoleInput::Main()
{
    char Buffer[4096];
    while (!m_Stop.IsSignalled())
    {
        pollfd Input{m_Descriptor, POLLIN, 0};
        const int Ready = poll(&Input, 1, kPollMs);
        if (Ready < 0 && errno != EINTR)
            m_Stop.WaitForSignal(kEndOfInputPauseMs);
        if (Ready <= 0)
            continue;
        const ssize_t Read = read(m_Descriptor, Buffer, sizeof(Buffer));
        if (Read > 0)
            m_Reader.Feed(Buffer, static_cast<size_t>(Read));
        else if (Read == 0 || errno != EINTR)
            m_Stop.WaitForSignal(kEndOfInputPauseMs); // end of input: look again now and then
    }
    return 0;
}
