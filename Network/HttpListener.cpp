// CHttpListener: accepting, reading request headers and sending replies on one epoll loop.
#include "Network/HttpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "Engine/Context.h"
#include "Engine/LogThrottle.h"
#include "Engine/OS.h"

using namespace Tarnwell3D;

namespace
{
// The poll timeout in milliseconds; it also sets how often Run() sweeps deadlines, so an idle loop
// still checks them about every 100 ms.
constexpr int kPollMs = 100;
// Descriptors the rest of the process may still need (files, the game socket, the console's).
constexpr rlim_t kReservedDescriptors = 128;

// Strips leading and trailing spaces and tabs; text made only of them becomes empty. For example,
// "  bytes=0-9 " becomes "bytes=0-9".
std::string Trimmed(const std::string& Text)
{
    const size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos)
        return std::string();
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

// Splits the header block (without its blank line) into the fields the answer needs.
bool ParseRequest(const std::string& Block, tHttpRequest& Request)
{
    // When the block has no CRLF, LineEnd is npos, so the whole block is the request line and the
    // header loop below never runs.
    size_t LineEnd = Block.find("\r\n");
    const std::string First = Block.substr(0, LineEnd);
    const size_t MethodEnd = First.find(' ');
    // The request line must have the form "METHOD TARGET HTTP/...". An empty method, a missing
    // second space or a missing version prefix makes the request malformed, and Answer() turns
    // that into a 400.
    const size_t TargetEnd = First.find(' ', MethodEnd + 1);
    if (MethodEnd == std::string::npos || MethodEnd == 0 || TargetEnd == std::string::npos ||
        First.compare(TargetEnd + 1, 5, "HTTP/") != 0)
        return false;
    Request.m_Method = First.substr(0, MethodEnd);
    const std::string Target = First.substr(MethodEnd + 1, TargetEnd - MethodEnd - 1);
    // The query and any fragment are cut off, so "/a/b?x=1" yields the path "/a/b". A target that
    // does not start with '/' is rejected, and that includes "*" and absolute URLs.
    Request.m_Path = Target.substr(0, Target.find_first_of("?#"));
    if (Request.m_Path.empty() || Request.m_Path[0] != '/')
        return false;
    // Each pass starts just after the previous CRLF. The last line runs to the end of the block
    // because the terminating blank line was already cut off by the caller.
    while (LineEnd != std::string::npos)
    {
        const size_t Start = LineEnd + 2;
        LineEnd = Block.find("\r\n", Start);
        const std::string Line =
            Block.substr(Start, LineEnd == std::string::npos ? std::string::npos : LineEnd - Start);
        // Lines without a colon are skipped, not rejected. Header names are matched
        // case-insensitively. Only Range and If-None-Match are kept, and a repeated header
        // overwrites the earlier value.
        const size_t Colon = Line.find(':');
        if (Colon == std::string::npos)
            continue;
        const std::string Name = Line.substr(0, Colon);
        if (strcasecmp(Name.c_str(), "Range") == 0)
        {
            Request.m_Range = Trimmed(Line.substr(Colon + 1));
            Request.m_bHasRange = true;
        }
        else if (strcasecmp(Name.c_str(), "If-None-Match") == 0)
            Request.m_IfNoneMatch = Trimmed(Line.substr(Colon + 1));
    }
    return true;
}

// Lets the process hold as many sockets as its hard limit allows; returns the soft limit then.
rlim_t RaiseDescriptorLimit()
{
    struct rlimit Limit;
    // If the limit cannot be read, the result falls back to 1024 so that Start() can still cap the
    // connection count.
    if (getrlimit(RLIMIT_NOFILE, &Limit) != 0)
        return 1024;
    if (Limit.rlim_cur < Limit.rlim_max)
    {
        Limit.rlim_cur = Limit.rlim_max;
        // The soft limit is raised to the hard limit and then read back, so the value returned is
        // what the kernel actually granted, even if setrlimit failed.
        setrlimit(RLIMIT_NOFILE, &Limit);
        getrlimit(RLIMIT_NOFILE, &Limit);
    }
    return Limit.rlim_cur;
}

bool ResolveIPv4(const std::string& Address, in_addr& Result)
{
    // An empty address binds every interface.
    if (Address.empty())
    {
        Result.s_addr = htonl(INADDR_ANY);
        return true;
    }
    addrinfo Hints = {};
    Hints.ai_family = AF_INET;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* pFound = nullptr;
    // Only IPv4 results are asked for, and the first one is used. A name that resolves to no IPv4
    // address makes Start() fail.
    if (getaddrinfo(Address.c_str(), nullptr, &Hints, &pFound) != 0 || pFound == nullptr)
        return false;
    Result = reinterpret_cast<sockaddr_in*>(pFound->ai_addr)->sin_addr;
    freeaddrinfo(pFound);
    return true;
}
} // namespace

struct CHttpListener::tConnection
{
    int m_Socket = -1;
    std::string m_Address;
    // This first holds the header deadline. Once answering starts, it holds the idle deadline,
    // which is pushed forward whenever the client takes bytes. Sweep() closes the connection when
    // the deadline passes.
    uint64_t m_DeadlineMs = 0;
    // This switches the connection from reading the request to sending the reply. Serve() routes
    // events by it, and Sweep() picks its log message by it.
    bool m_bAnswering = false;
    std::string m_In;
    CHttpReply m_Reply;
    size_t m_TextSent = 0; // bytes of the head and the in-memory body
    uint64_t m_FileSent = 0;
};

// The loop's state, alive for one Run().
class CHttpListener::CLoop
{
public:
    CLoop(CHttpListener& Owner, int Poll) : m_Owner(Owner), m_Poll(Poll) {}
    // The loop ends with Run(), so every connection still open is closed here. Closing a
    // descriptor also drops it from the epoll set.
    ~CLoop()
    {
        for (auto& Pair : m_Connections)
            close(Pair.first);
    }

    void Accept()
    {
        // The listener is non-blocking, so this loop accepts until the backlog is empty and
        // accept4 fails with EAGAIN.
        for (;;)
        {
            sockaddr_in Peer = {};
            socklen_t PeerLength = sizeof(Peer);
            const int Socket = accept4(m_Owner.m_Listener, reinterpret_cast<sockaddr*>(&Peer), &PeerLength,
                                       SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (Socket < 0)
            {
                // On descriptor or memory exhaustion, the listener's events are switched off.
                // Otherwise a level-triggered listener with a full backlog would wake epoll on
                // every pass. Sweep() switches them back on.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    PauseAccepting(); // out of descriptors: the pending ones wait in the backlog
                return;
            }
            char szAddress[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &Peer.sin_addr, szAddress, sizeof(szAddress));
            // operator[] creates a zero count for a new address. If that connection is refused,
            // the empty entry is erased again so that refused addresses do not accumulate in the
            // map.
            size_t& FromAddress = m_PerAddress[szAddress];
            // With the defaults, a 17th connection from one address is refused while 16 are open.
            // A new connection is also refused once the total reaches m_MaxConnections, which
            // Start() may have lowered.
            if (FromAddress >= m_Owner.m_Limits.m_MaxPerAddress ||
                m_Connections.size() >= m_Owner.m_Limits.m_MaxConnections)
            {
                CLogThrottle::Remote().Log(
                    szAddress, LOGTYPE_WARN,
                    "HTTP: refused a connection from %s (%zu open from that address, %zu in all)", szAddress,
                    FromAddress, m_Connections.size());
                if (FromAddress == 0)
                    m_PerAddress.erase(szAddress);
                close(Socket);
                continue;
            }
            ++FromAddress;
            auto pConnection = std::make_unique<tConnection>();
            pConnection->m_Socket = Socket;
            pConnection->m_Address = szAddress;
            pConnection->m_DeadlineMs = OS::GetTicks() + m_Owner.m_Limits.m_HeaderTimeoutMs;
            epoll_event Event = {};
            // EPOLLRDHUP also wakes the reader when the client half-closes. The following recv
            // then returns 0 and the connection is closed.
            Event.events = EPOLLIN | EPOLLRDHUP;
            Event.data.fd = Socket;
            epoll_ctl(m_Poll, EPOLL_CTL_ADD, Socket, &Event);
            m_Connections[Socket] = std::move(pConnection);
        }
    }

    void Serve(int Socket, uint32_t Events)
    {
        auto Found = m_Connections.find(Socket);
        if (Found == m_Connections.end())
            return;
        tConnection& Connection = *Found->second;
        // While answering, only EPOLLOUT is registered, so any event goes to Send(); EPOLLERR
        // closes the connection at once. Before answering, every event goes to Read().
        const bool bOpen = Connection.m_bAnswering ? (Events & EPOLLERR) == 0 && Send(Connection) : Read(Connection);
        if (!bOpen)
            Close(Socket);
    }

    // Closes connections past their deadline and lets accepting resume.
    void Sweep()
    {
        const uint64_t Now = OS::GetTicks();
        // Expired sockets are gathered first, because Close() erases from m_Connections and would
        // invalidate the iteration.
        std::vector<int> Expired;
        for (const auto& Pair : m_Connections)
        {
            if (Now >= Pair.second->m_DeadlineMs)
                Expired.push_back(Pair.first);
        }
        for (int Socket : Expired)
        {
            const tConnection& Connection = *m_Connections[Socket];
            CLogThrottle::Remote().Log(Connection.m_Address.c_str(), LOGTYPE_WARN,
                                       Connection.m_bAnswering ? "HTTP: closed a stalled download of %s"
                                                               : "HTTP: closed a connection from %s that sent no "
                                                                 "complete request in time",
                                       Connection.m_Address.c_str());
            Close(Socket);
        }
        // Accepting resumes on every sweep after a pause. If descriptors are still short, the next
        // accept fails and Accept() pauses again.
        if (m_bPaused)
        {
            epoll_event Event = {};
            Event.events = EPOLLIN;
            Event.data.fd = m_Owner.m_Listener;
            epoll_ctl(m_Poll, EPOLL_CTL_MOD, m_Owner.m_Listener, &Event);
            m_bPaused = false;
        }
    }

private:
    void PauseAccepting()
    {
        epoll_event Event = {};
        // With no event bits requested, the listener stays registered but reports no readiness, so
        // the waiting connections stay in the kernel backlog.
        Event.data.fd = m_Owner.m_Listener;
        epoll_ctl(m_Poll, EPOLL_CTL_MOD, m_Owner.m_Listener, &Event);
        m_bPaused = true;
    }

    // False when the connection is to be closed.
    bool Read(tConnection& Connection)
    {
        char Buffer[4096];
        for (;;)
        {
            const ssize_t Got = recv(Connection.m_Socket, Buffer, sizeof(Buffer), 0);
            // A return of 0 means the client closed before finishing its headers. EAGAIN, or an
            // interrupted call, keeps the connection open to wait for more data.
            if (Got == 0)
                return false;
            if (Got < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            Connection.m_In.append(Buffer, static_cast<size_t>(Got));
            const size_t End = Connection.m_In.find("\r\n\r\n");
            // The blank line must end within m_MaxHeaderBytes. If it is found later, the size
            // check below sends a 431 instead. Any bytes after the blank line are dropped when
            // StartAnswering() clears the buffer.
            if (End != std::string::npos && End <= m_Owner.m_Limits.m_MaxHeaderBytes)
                return Answer(Connection, End);
            if (Connection.m_In.size() > m_Owner.m_Limits.m_MaxHeaderBytes)
            {
                CLogThrottle::Remote().Log(Connection.m_Address.c_str(), LOGTYPE_WARN,
                                           "HTTP: refused a request from %s with headers over %zu bytes",
                                           Connection.m_Address.c_str(), m_Owner.m_Limits.m_MaxHeaderBytes);
                // The 431 is sent through the normal answering path, so it is also bounded by the
                // idle deadline.
                return StartAnswering(Connection, CHttpReply::Text(431, "text/plain", "Headers too large.\n"));
            }
        }
    }

    bool Answer(tConnection& Connection, size_t HeaderEnd)
    {
        tHttpRequest Request;
        Request.m_Address = Connection.m_Address;
        // Only the header block, without its terminating CRLF pair, is parsed. The answerer then
        // runs on this thread, while the connection waits.
        if (!ParseRequest(Connection.m_In.substr(0, HeaderEnd), Request))
        {
            CLogThrottle::Remote().Log(Connection.m_Address.c_str(), LOGTYPE_WARN, "HTTP: malformed request from %s",
                                       Connection.m_Address.c_str());
            return StartAnswering(Connection, CHttpReply::Text(400, "text/plain", "Bad request.\n"));
        }
        return StartAnswering(Connection, m_Owner.m_Answer(Request));
    }

    bool StartAnswering(tConnection& Connection, CHttpReply Reply)
    {
        // The request buffer is released here, and the socket is switched to EPOLLOUT only, so
        // incoming data no longer wakes the loop. The header deadline is replaced by the idle
        // deadline.
        Connection.m_bAnswering = true;
        Connection.m_In.clear();
        Connection.m_In.shrink_to_fit();
        Connection.m_Reply = std::move(Reply);
        Connection.m_DeadlineMs = OS::GetTicks() + m_Owner.m_Limits.m_IdleTimeoutMs;
        epoll_event Event = {};
        Event.events = EPOLLOUT;
        Event.data.fd = Connection.m_Socket;
        epoll_ctl(m_Poll, EPOLL_CTL_MOD, Connection.m_Socket, &Event);
        // The first send is tried at once, because a short reply often fits the socket buffer. In
        // that case the connection closes without waiting for EPOLLOUT.
        return Send(Connection);
    }

    // Sends what the socket takes now; false once everything is sent or the client is gone.
    bool Send(tConnection& Connection)
    {
        const CHttpReply& Reply = Connection.m_Reply;
        // Head and in-memory body are joined again on each call. m_TextSent is an offset into this
        // joined text, so it is only correct while the reply stays unchanged.
        const std::string Text = Reply.GetHead() + Reply.GetBody();
        bool bProgress = false;
        while (Connection.m_TextSent < Text.size())
        {
            const ssize_t Sent = send(Connection.m_Socket, Text.data() + Connection.m_TextSent,
                                      Text.size() - Connection.m_TextSent, MSG_NOSIGNAL);
            if (Sent < 0)
                return Waiting(Connection, bProgress);
            Connection.m_TextSent += static_cast<size_t>(Sent);
            bProgress = true;
        }
        // A HEAD reply or a text reply has no file, so it skips this loop.
        while (Reply.GetFile() >= 0 && Connection.m_FileSent < Reply.GetLength())
        {
            // Passing an explicit offset reads the file from the reply's range start plus what was
            // already sent. For example, a 206 reply for bytes 100-149 after 20 bytes have been
            // sent reads from 120 and asks for 30 more.
            off_t Offset = static_cast<off_t>(Reply.GetOffset() + Connection.m_FileSent);
            const ssize_t Sent =
                sendfile(Connection.m_Socket, Reply.GetFile(), &Offset, Reply.GetLength() - Connection.m_FileSent);
            if (Sent == 0)
                return false; // the file shrank under us: the client sees a short body and retries
            if (Sent < 0)
                return Waiting(Connection, bProgress);
            Connection.m_FileSent += static_cast<uint64_t>(Sent);
            bProgress = true;
        }
        // After the whole reply is out, the write side is shut down so the client sees the end,
        // and returning false lets Serve() close the socket.
        shutdown(Connection.m_Socket, SHUT_WR);
        return false;
    }

    bool Waiting(tConnection& Connection, bool bProgress)
    {
        // errno still holds the result of the failed send or sendfile. Any error other than "try
        // again" ends the connection.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // The idle deadline moves only when this call sent something. A client that takes nothing
        // for m_IdleTimeoutMs is closed by Sweep().
        if (bProgress)
            Connection.m_DeadlineMs = OS::GetTicks() + m_Owner.m_Limits.m_IdleTimeoutMs;
        return true;
    }

    void Close(int Socket)
    {
        auto Found = m_Connections.find(Socket);
        if (Found == m_Connections.end())
            return;
        auto Count = m_PerAddress.find(Found->second->m_Address);
        // The per-address count is decremented, and the entry is erased at zero so the map only
        // holds addresses with open connections.
        if (Count != m_PerAddress.end() && --Count->second == 0)
            m_PerAddress.erase(Count);
        close(Socket);
        m_Connections.erase(Found);
    }

    CHttpListener& m_Owner;
    int m_Poll;
    bool m_bPaused = false;
    std::unordered_map<int, std::unique_ptr<tConnection>> m_Connections;
    std::unordered_map<std::string, size_t> m_PerAddress;
};

bool CHttpListener::Start(const std::string& Address, uint16_t Port, Answerer Answer, const tLimits& Limits)
{
    // Any earlier listener and thread are torn down first, so calling Start again restarts with
    // the new answerer and limits.
    Stop();
    m_Answer = std::move(Answer);
    m_Limits = Limits;
    const rlim_t Descriptors = RaiseDescriptorLimit();
    // The connection cap is lowered so that kReservedDescriptors stay free. For example, a soft
    // limit of 1024 caps connections at 896.
    if (Descriptors > kReservedDescriptors && m_Limits.m_MaxConnections > Descriptors - kReservedDescriptors)
        m_Limits.m_MaxConnections = static_cast<size_t>(Descriptors - kReservedDescriptors);

    sockaddr_in Local = {};
    Local.sin_family = AF_INET;
    Local.sin_port = htons(Port);
    if (!ResolveIPv4(Address, Local.sin_addr))
    {
        Context::LogError("HTTP: cannot resolve the address %s", Address.c_str());
        return false;
    }
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int Yes = 1;
    if (m_Listener < 0 || setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof(Yes)) != 0 ||
        bind(m_Listener, reinterpret_cast<sockaddr*>(&Local), sizeof(Local)) != 0 || listen(m_Listener, SOMAXCONN) != 0)
    {
        Context::LogError("HTTP: cannot listen on %s:%u: %s", Address.c_str(), Port, strerror(errno));
        Stop();
        return false;
    }
    socklen_t Length = sizeof(Local);
    // The bound address is read back so that GetPort() reports the port the kernel chose when Port
    // is 0.
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&Local), &Length);
    m_Port = ntohs(Local.sin_port);
    // The wake-up eventfd is created before the thread, which watches both it and the listener.
    m_WakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread starts last, after everything Run() reads has been set.
    m_Thread = std::thread(&CHttpListener::Run, this);
    return true;
}

void CHttpListener::Stop()
{
    if (m_Thread.joinable())
    {
        const uint64_t One = 1;
        // Writing to the eventfd makes it readable, so epoll_wait in Run() returns and ends the
        // loop before join.
        if (write(m_WakeUp, &One, sizeof(One)) < 0)
            Context::LogError("HTTP: cannot wake the listener: %s", strerror(errno));
        m_Thread.join();
    }
    if (m_WakeUp >= 0)
        close(m_WakeUp);
    if (m_Listener >= 0)
        close(m_Listener);
    // Descriptors are reset to -1, so a second Stop(), or the destructor after an explicit Stop(),
    // does nothing.
    m_WakeUp = m_Listener = -1;
    m_Port = 0;
}

void CHttpListener::Run()
{
    pthread_setname_np(pthread_self(), "HttpMgr");
    const int Poll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event Event = {};
    Event.events = EPOLLIN;
    Event.data.fd = m_Listener;
    // Both descriptors are registered for EPOLLIN, reusing one event struct with only the fd
    // changed.
    epoll_ctl(Poll, EPOLL_CTL_ADD, m_Listener, &Event);
    Event.data.fd = m_WakeUp;
    epoll_ctl(Poll, EPOLL_CTL_ADD, m_WakeUp, &Event);
    {
        // The loop lives in its own scope, so its connections are closed before the epoll
        // descriptor.
        CLoop Loop(*this, Poll);
        epoll_event Ready[256];
        uint64_t LastSweep = OS::GetTicks();
        for (bool bRunning = true; bRunning;)
        {
            const int Count = epoll_wait(Poll, Ready, 256, kPollMs);
            for (int Index = 0; Index < Count; ++Index)
            {
                const int Socket = Ready[Index].data.fd;
                // A wake-up ends the loop only after this batch is handled. The eventfd is never
                // read, because the loop exits anyway.
                if (Socket == m_WakeUp)
                    bRunning = false;
                else if (Socket == m_Listener)
                    Loop.Accept();
                else
                    Loop.Serve(Socket, Ready[Index].events);
            }
            // The sweep runs at most every kPollMs, even when events keep epoll_wait from timing
            // out.
            if (OS::GetTicks() - LastSweep >= kPollMs)
            {
                Loop.Sweep();
                LastSweep = OS::GetTicks();
            }
        }
    }
    close(Poll);
}
