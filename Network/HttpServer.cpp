// CHttpServer: the probe answer and safe static serving of the web root, on the event-driven
// listener and through CivetWeb for the remote console's port.
#include "Network/HttpServer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Engine/Context.h"
#include "Engine/LogThrottle.h"
#include "Engine/OS.h"
#include "Network/WebRootPath.h"

using namespace Tarnwell3D;

// Only the configured folder is stored. m_Root stays empty until PrepareRoot succeeds, and Answer
// hands m_Root to ResolveWebPath for every request.
CHttpServer::CHttpServer(std::string WebRoot) : m_WebRoot(std::move(WebRoot)) {}

bool CHttpServer::PrepareRoot()
{
    // An empty configured root becomes "htdocs" appended directly to whatever
    // OS::GetExecutableFolder returns.
    std::string Folder = m_WebRoot.empty() ? OS::GetExecutableFolder() + "htdocs" : m_WebRoot;
    // EEXIST is accepted so an existing folder is reused. mkdir makes only the last path
    // component, so a missing parent folder fails here.
    if (mkdir(Folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        Context::LogError("Cannot create the web folder %s: %s", Folder.c_str(), strerror(errno));
        return false;
    }
    char szRoot[PATH_MAX];
    // realpath yields the absolute path with symlinks and ".." resolved, written into the PATH_MAX
    // buffer it requires; that canonical form is what every request is resolved against.
    if (realpath(Folder.c_str(), szRoot) == nullptr)
    {
        Context::LogError("Cannot resolve the web folder %s: %s", Folder.c_str(), strerror(errno));
        return false;
    }
    m_Root = szRoot;
    return true;
}

bool CHttpServer::StartServer(const char* pszBindIP, uint16_t Port, const CHttpListener::tLimits& Limits)
{
    // Stopping first means a second start closes the previous listener before binding again. The
    // root is prepared again on every start, so a folder deleted in between is recreated.
    StopServer();
    // The lambda captures this and is run on the listener's thread, so the server must outlive the
    // running listener. A null bind address becomes the empty string, which binds all interfaces.
    return PrepareRoot() && m_Listener.Start(
                                pszBindIP != nullptr ? pszBindIP : "", Port,
                                [this](const tHttpRequest& Request) { return Answer(Request); }, Limits);
}

void CHttpServer::StopServer()
{
    m_Listener.Stop();
}

CHttpReply CHttpServer::Answer(const tHttpRequest& Request) const
{
    const bool bHead = Request.m_Method == "HEAD";
    // The probe is matched case-insensitively and before the method check, so any method gets it.
    // For example, "POST /SIG" answers 200 with the body, while HEAD gets headers only.
    if (strcasecmp(Request.m_Path.c_str(), "/sig") == 0)
        return CHttpReply::Text(200, "text/html", "TRMP", bHead);
    // bHead is known to be false here, so the 405 always carries its body.
    if (Request.m_Method != "GET" && !bHead)
        return CHttpReply::Text(405, "text/plain", "Only GET and HEAD are served.\n");

    std::string File;
    // The switch has no default: FORBIDDEN, and any value not listed, falls through to the logged
    // 403 below.
    switch (ResolveWebPath(m_Root, Request.m_Path.c_str(), File))
    {
    case eWebPath::FILE:
        // A Range header that is present but empty still reaches File as an empty string. An empty
        // If-None-Match is treated as absent.
        return CHttpReply::File(File, Request.m_bHasRange ? Request.m_Range.c_str() : nullptr,
                                Request.m_IfNoneMatch.empty() ? nullptr : Request.m_IfNoneMatch.c_str(), bHead);
    case eWebPath::NOT_FOUND:
        return CHttpReply::Text(404, "text/plain", "Not found.\n", bHead);
    case eWebPath::FORBIDDEN:
        break;
    }
    // Throttled per remote address, so one client asking for many refused paths cannot flood the
    // log.
    CLogThrottle::Remote().Log(Request.m_Address.c_str(), LOGTYPE_WARN, "HTTP: refused the path %s from %s",
                               Request.m_Path.c_str(), Request.m_Address.c_str());
    return CHttpReply::Text(403, "text/plain", "Forbidden.\n", bHead);
}

int CHttpServer::HTTPHandler(mg_connection* pConnection, void* Data)
{
    // Data is the CHttpServer given when the handler was registered. Answer is const, so
    // CivetWeb's worker threads share it without a lock.
    const CHttpServer* pServer = static_cast<const CHttpServer*>(Data);
    const mg_request_info* pInfo = mg_get_request_info(pConnection);
    tHttpRequest Request;
    Request.m_Method = pInfo->request_method;
    // The path as sent: ".." is refused by the resolver rather than quietly folded away.
    Request.m_Path = pInfo->local_uri_raw != nullptr ? pInfo->local_uri_raw
                     : pInfo->local_uri != nullptr   ? pInfo->local_uri
                                                     : "";
    // The remote address keys the log throttle in Answer.
    Request.m_Address = pInfo->remote_addr;
    if (const char* pszRange = mg_get_header(pConnection, "Range"))
    {
        Request.m_Range = pszRange;
        Request.m_bHasRange = true;
    }
    if (const char* pszTag = mg_get_header(pConnection, "If-None-Match"))
        Request.m_IfNoneMatch = pszTag;

    // The reply owns any descriptor File opened; it is closed when Reply leaves scope at the
    // return.
    const CHttpReply Reply = pServer->Answer(Request);
    // The head goes first, then the in-memory body of a text reply; the file span follows.
    mg_write(pConnection, Reply.GetHead().data(), Reply.GetHead().size());
    mg_write(pConnection, Reply.GetBody().data(), Reply.GetBody().size());
    std::vector<char> Block(64 * 1024);
    // pread at an absolute offset never moves the descriptor's position. For a 206 of bytes
    // 100-199 (offset 100, length 100), one pread of 100 bytes at 100 ends the loop.
    for (uint64_t Sent = 0; Reply.GetFile() >= 0 && Sent < Reply.GetLength();)
    {
        const size_t Want = static_cast<size_t>(std::min<uint64_t>(Block.size(), Reply.GetLength() - Sent));
        const ssize_t Got = pread(Reply.GetFile(), Block.data(), Want, static_cast<off_t>(Reply.GetOffset() + Sent));
        // The loop stops at end of file, on a read error or when the client write fails, and the
        // rest of the span is not sent.
        if (Got <= 0 || mg_write(pConnection, Block.data(), static_cast<size_t>(Got)) <= 0)
            break;
        Sent += static_cast<uint64_t>(Got);
    }
    // For CivetWeb, a result from 1 to 999 marks the request handled and is logged as its status.
    return Reply.GetStatus();
}
