// CCivetWeb: start-up options and the library's log hook.
#include "Network/CivetWeb.h"

#include <mutex>

#include "Engine/Context.h"

using namespace Tarnwell3D;

namespace
{
std::once_flag g_CivetWebInit;

// The library reports failures (a port in use, a bad request) here from any of its threads.
int LogCivetWebMessage(const mg_connection*, const char* pszMessage)
{
    Context::LogWarn("HTTP: %s", pszMessage);
    return 1; // handled: keep the library from printing it a second time
}

// Header values must not end their line early: CR and LF are dropped.
std::string OneLine(const std::string& Text)
{
    std::string Line;
    for (char c : Text)
    {
        if (c != '\r' && c != '\n')
            Line.push_back(c);
    }
    return Line;
}
} // namespace

void CCivetWeb::InitialiseLibrary()
{
    std::call_once(g_CivetWebInit, [] { mg_init_library(0); });
}

bool CCivetWeb::Start(const std::string& Address, uint16_t Port, unsigned Threads)
{
    Stop();
    InitialiseLibrary();
    const std::string Listen = Address.empty() ? std::to_string(Port) : Address + ":" + std::to_string(Port);
    const std::string ThreadCount = std::to_string(Threads == 0 ? 1 : Threads);
    const std::string RequestTimeout = std::to_string(kRequestTimeoutMs);
    const std::string WebSocketWake = std::to_string(kWebSocketWakeMs);
    // decode_url off: handlers see the path as sent and decode it themselves, so an encoded NUL
    // or ".." can still be told apart from a plain one. The request time-out is the whole time a
    // connection may take to send its request, however slowly it trickles in. An idle WebSocket's
    // read times out at the wake interval only to look whether EndConnection was called; without
    // ping-pong the time-out alone closes nothing. No Nagle delay: a console reply of several small
    // frames would otherwise wait for the peer's delayed acknowledgement.
    const char* Options[] = {"listening_ports",
                             Listen.c_str(),
                             "num_threads",
                             ThreadCount.c_str(),
                             "decode_url",
                             "no",
                             "enable_directory_listing",
                             "no",
                             "request_timeout_ms",
                             RequestTimeout.c_str(),
                             "websocket_timeout_ms",
                             WebSocketWake.c_str(),
                             "enable_auth_domain_check",
                             "no",
                             "tcp_nodelay",
                             "1",
                             nullptr};
    mg_callbacks Callbacks = {};
    Callbacks.log_message = LogCivetWebMessage;
    m_pContext = mg_start(&Callbacks, nullptr, Options);
    return m_pContext != nullptr;
}

void CCivetWeb::Stop()
{
    if (m_pContext != nullptr)
    {
        mg_stop(m_pContext);
        m_pContext = nullptr;
    }
}

uint16_t CCivetWeb::GetPort() const
{
    if (m_pContext == nullptr)
        return 0;
    mg_server_port Ports[4] = {};
    const int Count = mg_get_server_ports(m_pContext, 4, Ports);
    return Count > 0 ? static_cast<uint16_t>(Ports[0].port) : 0;
}

void CCivetWeb::SetRequestHandler(const char* Uri, mg_request_handler Handler, void* Data)
{
    if (m_pContext != nullptr)
        mg_set_request_handler(m_pContext, Uri, Handler, Data);
}

void CCivetWeb::SetWebSocketHandler(const char* Uri, mg_websocket_connect_handler Connect,
                                    mg_websocket_ready_handler Ready, mg_websocket_data_handler Data,
                                    mg_websocket_close_handler Close, void* UserData)
{
    if (m_pContext != nullptr)
        mg_set_websocket_handler(m_pContext, Uri, Connect, Ready, Data, Close, UserData);
}

mg_connection* CCivetWeb::ConnectWebSocket(const std::string& Host, uint16_t Port, const std::string& Path,
                                           const std::string& Protocol, const std::string& ExtraHeaders,
                                           mg_websocket_data_handler Data, mg_websocket_close_handler Close,
                                           void* UserData, std::string& Error)
{
    InitialiseLibrary();
    // The library's client takes no extra header lines, but writes the origin last in the upgrade
    // request: the sub-protocol and the caller's headers follow it there, one checked line each.
    std::string Origin = "http://" + OneLine(Host);
    if (!Protocol.empty())
        Origin += "\r\nSec-WebSocket-Protocol: " + OneLine(Protocol);
    size_t Start = 0;
    while (Start < ExtraHeaders.size())
    {
        size_t End = ExtraHeaders.find("\r\n", Start);
        if (End == std::string::npos)
            End = ExtraHeaders.size();
        const std::string Header = OneLine(ExtraHeaders.substr(Start, End - Start));
        if (!Header.empty())
            Origin += "\r\n" + Header;
        Start = End + 2;
    }
    char szError[256] = "";
    mg_connection* pConnection = mg_connect_websocket_client(Host.c_str(), Port, 0, szError, sizeof(szError),
                                                             Path.c_str(), Origin.c_str(), Data, Close, UserData);
    Error = szError;
    return pConnection;
}
