// CWebConsole: the web console's files and the metrics endpoint on the remote console's listener.
#include "Server/Services/WebConsole.h"

#include <cstring>

#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/Stream.h"

using namespace Tarnwell3D;

namespace
{
struct tPageFile
{
    const char* m_pszUri;
    const char* m_pszArchivePath;
    const char* m_pszContentType;
};
// The only URIs this class serves. Each is matched exactly against local_uri, and its body is read
// once by LoadPage.
const tPageFile kPageFiles[] = {
    {"/", "/console/index.html", "text/html; charset=utf-8"},
    {"/console.css", "/console/console.css", "text/css; charset=utf-8"},
    {"/console.js", "/console/console.js", "text/javascript; charset=utf-8"},
};

// The page runs only its own script and style, talks only to its own origin (the WebSocket
// included), and may not be framed.
const char* const kSecurityHeaders = "Content-Security-Policy: default-src 'none'; script-src 'self'; "
                                     "style-src 'self'; img-src 'self'; connect-src 'self'; "
                                     "base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
                                     "X-Content-Type-Options: nosniff\r\n"
                                     "Referrer-Policy: no-referrer\r\n"
                                     "Cache-Control: no-cache\r\n";

// Appends to Body without clearing it. A Read that returns 0 ends the loop.
bool ReadWhole(CFileSystem& FileSystem, const char* pszPath, std::string& Body)
{
    Strong<Stream> pFile = Strong<Stream>::Adopt(FileSystem.Open(pszPath, false));
    if (pFile.Get() == nullptr)
        return false;
    char Buffer[16384];
    size_t Read;
    while ((Read = pFile->Read(Buffer, sizeof(Buffer))) > 0)
        Body.append(Buffer, Read);
    return true;
}
} // namespace

bool CWebConsole::LoadPage(CFileSystem& FileSystem)
{
    // The list is cleared first and again on failure, so a failed load leaves no partial page and
    // HandleRequest then serves no files.
    m_Files.clear();
    for (const tPageFile& Page : kPageFiles)
    {
        tFile File{Page.m_pszUri, Page.m_pszContentType, std::string()};
        if (!ReadWhole(FileSystem, Page.m_pszArchivePath, File.m_Body))
        {
            Context::LogError("Web console: %s is missing", Page.m_pszArchivePath);
            m_Files.clear();
            return false;
        }
        m_Files.push_back(std::move(File));
    }
    return true;
}

void CWebConsole::SetMetrics(const std::string& Token, const IMetricsSource* pSource)
{
    m_Token = Token;
    m_pMetrics = pSource;
}

size_t CWebConsole::GetPageBytes() const
{
    size_t Bytes = 0;
    for (const tFile& File : m_Files)
        Bytes += File.m_Body.size();
    return Bytes;
}

bool CWebConsole::IsAuthorised(const char* pszAuthorization, const std::string& Token)
{
    static const char kScheme[] = "Bearer ";
    // An empty token never authorises, so a bare "Bearer " cannot match an unset token.
    if (Token.empty() || pszAuthorization == nullptr || strncmp(pszAuthorization, kScheme, sizeof(kScheme) - 1) != 0)
        return false;
    const char* pszGiven = pszAuthorization + sizeof(kScheme) - 1;
    const size_t Length = strlen(pszGiven);
    // A length mismatch alone fails. The loop always runs over the whole token and compares
    // positions past the given text's end with 0. Token "abc" and header "Bearer abd" differ at
    // 'c'^'d'; "Bearer ab" fails on length.
    unsigned char Difference = Length == Token.size() ? 0 : 1;
    for (size_t i = 0; i < Token.size(); ++i)
        Difference |= static_cast<unsigned char>(Token[i] ^ (i < Length ? pszGiven[i] : 0));
    return Difference == 0;
}

int CWebConsole::HandleRequest(mg_connection* pConnection) const
{
    const mg_request_info* pInfo = mg_get_request_info(pConnection);
    if (pInfo == nullptr || pInfo->local_uri == nullptr)
        return 0;
    // Only GET and HEAD are served. For any other method every path, "/metrics" included, returns
    // 0.
    const bool bRead = strcmp(pInfo->request_method, "GET") == 0 || strcmp(pInfo->request_method, "HEAD") == 0;
    // With no token, "/metrics" is not treated as ours and falls through to the file list and then
    // 0.
    if (strcmp(pInfo->local_uri, "/metrics") == 0 && !m_Token.empty() && bRead)
        return SendMetrics(pConnection);
    if (!bRead)
        return 0;
    for (const tFile& File : m_Files)
    {
        if (File.m_Path == pInfo->local_uri)
        {
            SendFile(pConnection, File);
            // The status is reported to the caller; SendFile has already written the whole
            // response.
            return 200;
        }
    }
    return 0;
}

void CWebConsole::SendFile(mg_connection* pConnection, const tFile& File) const
{
    // Content-Length is always the body size, including for HEAD, which gets the headers only.
    mg_printf(pConnection, "HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %zu\r\n%sConnection: close\r\n\r\n",
              File.m_ContentType.c_str(), File.m_Body.size(), kSecurityHeaders);
    if (strcmp(mg_get_request_info(pConnection)->request_method, "HEAD") != 0)
        mg_write(pConnection, File.m_Body.data(), File.m_Body.size());
}

int CWebConsole::SendMetrics(mg_connection* pConnection) const
{
    // A missing header arrives as null, which IsAuthorised rejects.
    if (!IsAuthorised(mg_get_header(pConnection, "Authorization"), m_Token))
    {
        static const char kBody[] = "unauthorised\n";
        mg_printf(pConnection,
                  "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer realm=\"metrics\"\r\n"
                  "Content-Type: text/plain\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n%s",
                  sizeof(kBody) - 1, kBody);
        return 401;
    }
    // Without a source the answer is a 200 with an empty body.
    const std::string Text = m_pMetrics != nullptr ? m_pMetrics->GetMetricsText() : std::string();
    mg_printf(pConnection,
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\nContent-Length: %zu\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n",
              Text.size());
    if (strcmp(mg_get_request_info(pConnection)->request_method, "HEAD") != 0)
        mg_write(pConnection, Text.data(), Text.size());
    return 200;
}
