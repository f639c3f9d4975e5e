// CCivetWeb: the one wrapper around the CivetWeb library. One object owns one running CivetWeb
// context (its listening sockets and worker threads); handlers set on it run on those worker
// threads. CivetWeb's own file serving, CGI, SSI, PUT/DELETE and WebDAV stay off: no document root
// is ever given to the library, so every request reaches a handler set here or gets a 404.
// Start, Stop and the setters belong to the owner's thread; the destructor stops a running context.
#pragma once

#include <civetweb.h>
#include <cstdint>
#include <string>

class CCivetWeb
{
public:
    // A connection must have sent its whole request (an upgrade or a plain HTTP request) this long
    // after it was accepted, or it is closed: until then it holds a worker thread.
    static constexpr unsigned kRequestTimeoutMs = 5000;
    // An idle WebSocket's worker wakes this often, so a connection ended with EndConnection closes
    // within this time even when the peer sends nothing.
    static constexpr unsigned kWebSocketWakeMs = 500;

    CCivetWeb() = default;
    CCivetWeb(const CCivetWeb&) = delete;
    CCivetWeb& operator=(const CCivetWeb&) = delete;
    ~CCivetWeb() { Stop(); }

    // Listens on "address:port" (or only "port" with an empty address) with the given number of
    // worker threads. False, after logging the library's reason, when the port cannot be had.
    bool Start(const std::string& Address, uint16_t Port, unsigned Threads);
    // Closes the listener and joins the worker threads; handlers are not called afterwards.
    void Stop();
    bool IsRunning() const { return m_pContext != nullptr; }
    // The first listening port, useful when 0 was asked for; 0 when not running.
    uint16_t GetPort() const;

    // Every request whose path starts with Uri goes to Handler with Data. Requires a running context.
    void SetRequestHandler(const char* Uri, mg_request_handler Handler, void* Data);
    // WebSocket upgrades on Uri go to the handlers; any of them may be null.
    void SetWebSocketHandler(const char* Uri, mg_websocket_connect_handler Connect, mg_websocket_ready_handler Ready,
                             mg_websocket_data_handler Data, mg_websocket_close_handler Close, void* UserData);

    // Initialises the library once per process; safe from any thread.
    static void InitialiseLibrary();

    // Opens a WebSocket client connection to ws://Host:Port/Path, offering the sub-protocol
    // Protocol (when not empty) and sending the ExtraHeaders lines ("Name: value\r\n") with the
    // upgrade request. Blocks until the handshake is done or failed: call it off the main thread.
    // Frames and the close then reach the handlers on a reader thread of the library's. Null, with
    // the reason in Error, when no connection was made; otherwise CloseClient frees it.
    static mg_connection* ConnectWebSocket(const std::string& Host, uint16_t Port, const std::string& Path,
                                           const std::string& Protocol, const std::string& ExtraHeaders,
                                           mg_websocket_data_handler Data, mg_websocket_close_handler Close,
                                           void* UserData, std::string& Error);
    // Makes the worker thread of a listener's connection close it at its next wake-up, whether or
    // not the peer answers a close frame. REQUIRES: the connection's close handler has not run yet.
    static void EndConnection(mg_connection* pConnection) { mg_disable_connection_keep_alive(pConnection); }
    // Closes a connection from ConnectWebSocket and joins its reader thread; the handlers are not
    // called afterwards.
    static void CloseClient(mg_connection* pConnection) { mg_close_connection(pConnection); }

private:
    mg_context* m_pContext = nullptr;
};
