// CHttpServer: the probe answer and safe static serving of the web root.
#include "Network/HttpServer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "Engine/Context.h"
#include "Engine/OS.h"
#include "Network/WebRootPath.h"

using namespace Tarnwell3D;

namespace
{
const char kSignatureReply[] = "HTTP/1.1 200 OK\r\n"
                               "Content-Type: text/html\r\n"
                               "Content-Length: 4\r\n"
                               "Connection: close\r\n"
                               "\r\n"
                               "TRMP";

int SendError(mg_connection* pConnection, int Status, const char* pszText)
{
    mg_send_http_error(pConnection, Status, "%s", pszText);
    return Status;
}
} // namespace

CHttpServer::CHttpServer(std::string WebRoot) : m_WebRoot(std::move(WebRoot)) {}

bool CHttpServer::PrepareRoot()
{
    std::string Folder = m_WebRoot.empty() ? OS::GetExecutableFolder() + "htdocs" : m_WebRoot;
    if (mkdir(Folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        Context::LogError("Cannot create the web folder %s: %s", Folder.c_str(), strerror(errno));
        return false;
    }
    char szRoot[PATH_MAX];
    if (realpath(Folder.c_str(), szRoot) == nullptr)
    {
        Context::LogError("Cannot resolve the web folder %s: %s", Folder.c_str(), strerror(errno));
        return false;
    }
    m_Root = szRoot;
    return true;
}

bool CHttpServer::StartServer(const char* pszBindIP, uint16_t Port)
{
    StopServer();
    if (!PrepareRoot() || !m_Web.Start(pszBindIP != nullptr ? pszBindIP : "", Port, kThreads))
        return false;
    m_Web.SetRequestHandler("/", HTTPHandler, this);
    return true;
}

void CHttpServer::StopServer()
{
    m_Web.Stop();
}

int CHttpServer::HTTPHandler(mg_connection* pConnection, void* Data)
{
    const CHttpServer* pServer = static_cast<const CHttpServer*>(Data);
    const mg_request_info* pRequest = mg_get_request_info(pConnection);
    // The path as sent: ".." is refused here rather than quietly folded away by the library.
    const char* pszPath = pRequest->local_uri_raw != nullptr ? pRequest->local_uri_raw
                          : pRequest->local_uri != nullptr   ? pRequest->local_uri
                                                             : "";
    if (strcasecmp(pszPath, "/sig") == 0)
    {
        mg_write(pConnection, kSignatureReply, sizeof(kSignatureReply) - 1);
        return 200;
    }
    const char* pszMethod = pRequest->request_method;
    if (strcmp(pszMethod, "GET") != 0 && strcmp(pszMethod, "HEAD") != 0)
        return SendError(pConnection, 405, "Only GET and HEAD are served.");

    std::string File;
    switch (ResolveWebPath(pServer->m_Root, pszPath, File))
    {
    case eWebPath::FILE:
        mg_send_file(pConnection, File.c_str()); // ranges, conditional requests and HEAD as the library does them
        return 200;
    case eWebPath::NOT_FOUND:
        return SendError(pConnection, 404, "Not found.");
    case eWebPath::FORBIDDEN:
        break;
    }
    Context::LogWarn("HTTP: refused the path %s from %s", pszPath, pRequest->remote_addr);
    return SendError(pConnection, 403, "Forbidden.");
}
