// CHttpServer: the static-file server for the "htdocs" folder beside the executable (the client
// files of resources live there) and the probe path "/sig". Owned by the server; StartServer and
// StopServer run on the main thread, requests are answered on the listener's thread (and, for the
// remote console's port, on CivetWeb's), which only read files and never take the server lock.
#pragma once

#include <cstdint>
#include <string>

#include "Network/CivetWeb.h"
#include "Network/HttpListener.h"

class CHttpServer
{
public:
    // Web root: the folder served; created when missing. Empty means "htdocs" beside the executable.
    explicit CHttpServer(std::string WebRoot = std::string());

    // Listens on "bindIP:port" (all interfaces for an empty address). False when the port cannot be
    // had or the web root cannot be made; nothing keeps running then.
    bool StartServer(const char* pszBindIP, uint16_t Port,
                     const CHttpListener::tLimits& Limits = CHttpListener::tLimits());
    void StopServer();
    bool IsRunning() const { return m_Listener.IsRunning(); }
    uint16_t GetPort() const { return m_Listener.GetPort(); }
    // The canonical web root once started (or prepared by PrepareRoot).
    const std::string& GetRoot() const { return m_Root; }
    // Makes the folder and resolves its canonical path; false when either fails.
    bool PrepareRoot();

    // The answer to one request: the probe, a file of the web root, or an error. Any thread.
    CHttpReply Answer(const tHttpRequest& Request) const;

    // A CivetWeb request handler; Data is the CHttpServer. Other listeners (the remote console)
    // hand their plain HTTP requests to it.
    static int HTTPHandler(mg_connection* pConnection, void* Data);

private:
    std::string m_WebRoot;
    std::string m_Root;
    CHttpListener m_Listener;
};
