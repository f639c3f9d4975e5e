// The console input: CConsoleLineReader cuts the bytes read from standard input into lines, and
// CConsoleInput is the "InputThread" that reads them and hands each line to the server's queue.
// The server owns the thread, starts it last in start-up and stops and joins it at shutdown; the
// thread touches nothing but its file descriptor and the sink (QueueConsoleLine, thread-safe).
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "Engine/Thread.h"

// Cuts a byte stream into lines. A line keeps its line feed; a line longer than kMaxLine bytes
// (line feed included) is dropped whole, so its tail never runs as a command of its own.
class CConsoleLineReader
{
public:
    static constexpr size_t kMaxLine = 4095;
    using tSink = std::function<void(const std::string& Line)>;

    explicit CConsoleLineReader(tSink Sink) : m_Sink(std::move(Sink)) {}
    void Feed(const char* pData, size_t Length);

private:
    tSink m_Sink;
    std::string m_Line;
    bool m_bDiscarding = false; // inside a line that grew too long, until its line feed
};

class CConsoleInput : public Tarnwell3D::Thread
{
public:
    // Milliseconds between polls of the input, and the pause after its end.
    static constexpr int kPollMs = 100;
    static constexpr unsigned kEndOfInputPauseMs = 1000;

    // Reads the descriptor (standard input for the server) and gives each line to Sink.
    CConsoleInput(int Descriptor, CConsoleLineReader::tSink Sink);
    // Stops and joins the thread.
    ~CConsoleInput() override;

    // Asks the thread to end and waits for it; it notices within one poll.
    void Stop();

protected:
    int Main() override;

private:
    int m_Descriptor;
    CConsoleLineReader m_Reader;
    Tarnwell3D::Signalable m_Stop;
};
