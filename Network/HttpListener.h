// CHttpListener: the HTTP port's event-driven front. One thread waits on every socket with epoll:
// it accepts, reads request headers without blocking, asks the answerer for a reply and sends it
// with sendfile as the client takes it. No connection ever holds a thread, so slow clients cannot
// starve the others; a header deadline, an idle deadline and a per-address connection cap bound
// what one address can hold. Start and Stop belong to the owner's thread; the answerer runs on
// the listener's thread and must not touch server state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "Network/HttpReply.h"

struct tHttpRequest
{
    std::string m_Method;
    std::string m_Path;        // as sent, still percent-encoded, without the query
    std::string m_Range;       // empty when absent
    std::string m_IfNoneMatch; // empty when absent
    std::string m_Address;     // the client's IP address, without the port
    bool m_bHasRange = false;
};

class CHttpListener
{
public:
    struct tLimits
    {
        size_t m_MaxPerAddress = 16;       // open connections from one address; more are closed at once
        size_t m_MaxConnections = 8192;    // open connections in all
        uint64_t m_HeaderTimeoutMs = 5000; // from accepting to the end of the request's headers
        uint64_t m_IdleTimeoutMs = 30000;  // while answering, without the client taking a byte
        size_t m_MaxHeaderBytes = 8192;
    };
    using Answerer = std::function<CHttpReply(const tHttpRequest&)>;

    CHttpListener() = default;
    CHttpListener(const CHttpListener&) = delete;
    CHttpListener& operator=(const CHttpListener&) = delete;
    ~CHttpListener() { Stop(); }

    // Listens on "address:port" (every interface for an empty address; port 0 picks one). False,
    // with a log line, when the port cannot be had.
    bool Start(const std::string& Address, uint16_t Port, Answerer Answer, const tLimits& Limits);
    // Closes every connection and the listener and joins the thread.
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }
    uint16_t GetPort() const { return m_Port; }

private:
    struct tConnection;
    class CLoop;

    void Run();

    int m_Listener = -1;
    int m_WakeUp = -1; // an eventfd that ends the loop
    uint16_t m_Port = 0;
    Answerer m_Answer;
    tLimits m_Limits;
    std::thread m_Thread;
};
