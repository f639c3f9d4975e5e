// CHttpReply: one answer of the web server, apart from the connection that carries it: the status
// line and headers, then either a short body in memory or a span of an open file. The event-driven
// listener sends it with sendfile, the remote console's CivetWeb listener with mg_write; both get
// the same headers, ranges and errors. Move-only: the reply owns its file descriptor.
#pragma once

#include <cstdint>
#include <string>

class CHttpReply
{
public:
    CHttpReply() = default;
    CHttpReply(const CHttpReply&) = delete;
    CHttpReply& operator=(const CHttpReply&) = delete;
    CHttpReply(CHttpReply&& Other) noexcept { *this = std::move(Other); }
    CHttpReply& operator=(CHttpReply&& Other) noexcept;
    ~CHttpReply() { CloseFile(); }

    // A complete answer with a text body (no body is sent for HEAD).
    static CHttpReply Text(int Status, const char* pszContentType, const std::string& Body, bool bHead = false);
    // The file, whole or the part the Range header asks for: 200, 206, 304 (If-None-Match holds
    // its tag) or 416 with "Content-Range: bytes */SIZE". A file that cannot be opened is a 404.
    static CHttpReply File(const std::string& Path, const char* pszRange, const char* pszIfNoneMatch, bool bHead);

    int GetStatus() const { return m_Status; }
    const std::string& GetHead() const { return m_Head; }
    const std::string& GetBody() const { return m_Body; }
    // The file span to send after the head; -1 when there is none.
    int GetFile() const { return m_File; }
    uint64_t GetOffset() const { return m_Offset; }
    uint64_t GetLength() const { return m_Length; }

private:
    void CloseFile();

    int m_Status = 0;
    std::string m_Head;
    std::string m_Body;
    int m_File = -1;
    uint64_t m_Offset = 0;
    uint64_t m_Length = 0;
};

// The reason phrase of the statuses the server uses.
const char* GetHttpReason(int Status);
