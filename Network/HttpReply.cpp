// CHttpReply: status lines, file headers (type, length, validator, ranges) and error bodies.
#include "Network/HttpReply.h"

#include <civetweb.h>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Network/HttpRange.h"

namespace
{
std::string StatusLine(int Status)
{
    // Unlisted codes get the reason "Error".
    return "HTTP/1.1 " + std::to_string(Status) + " " + GetHttpReason(Status) + "\r\n";
}

// Every answer closes its connection: one request per connection keeps a slow client from
// holding a connection between requests.
const char kCommonHeaders[] = "Connection: close\r\n"
                              "Accept-Ranges: bytes\r\n";

std::string HttpDate(time_t When)
{
    char szDate[64];
    struct tm Parts;
    gmtime_r(&When, &Parts);
    // This gives the fixed-width GMT form used by Last-Modified, built with the thread-safe
    // gmtime_r.
    strftime(szDate, sizeof(szDate), "%a, %d %b %Y %H:%M:%S GMT", &Parts);
    return szDate;
}
} // namespace

const char* GetHttpReason(int Status)
{
    switch (Status)
    {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

CHttpReply& CHttpReply::operator=(CHttpReply&& Other) noexcept
{
    if (this != &Other)
    {
        // The target's own file is closed before it takes the other's. The source's descriptor is
        // cleared, so only one reply ever closes it.
        CloseFile();
        m_Status = Other.m_Status;
        m_Head = std::move(Other.m_Head);
        m_Body = std::move(Other.m_Body);
        m_File = Other.m_File;
        m_Offset = Other.m_Offset;
        m_Length = Other.m_Length;
        Other.m_File = -1;
    }
    return *this;
}

void CHttpReply::CloseFile()
{
    if (m_File >= 0)
        close(m_File);
    m_File = -1;
}

CHttpReply CHttpReply::Text(int Status, const char* pszContentType, const std::string& Body, bool bHead)
{
    CHttpReply Reply;
    Reply.m_Status = Status;
    // Content-Length always gives the size of Body. A HEAD reply keeps that length but carries no
    // body.
    Reply.m_Head = StatusLine(Status) + "Content-Type: " + pszContentType +
                   "\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n" + kCommonHeaders + "\r\n";
    if (!bHead)
        Reply.m_Body = Body;
    return Reply;
}

CHttpReply CHttpReply::File(const std::string& Path, const char* pszRange, const char* pszIfNoneMatch, bool bHead)
{
    CHttpReply Reply;
    Reply.m_File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat Info;
    // Anything that cannot be opened, or is not a regular file, yields 404. This includes a
    // directory.
    if (Reply.m_File < 0 || fstat(Reply.m_File, &Info) != 0 || !S_ISREG(Info.st_mode))
        return Text(404, "text/plain", "Not found.\n", bHead);
    const uint64_t Size = static_cast<uint64_t>(Info.st_size);
    char szTag[64];
    // The tag is the modification time and the size in hexadecimal. For example, mtime 101 and
    // size 4096 give "65.1000" in quotes, so any change to either alters the tag.
    snprintf(szTag, sizeof(szTag), "\"%llx.%llx\"", static_cast<unsigned long long>(Info.st_mtime),
             static_cast<unsigned long long>(Size));
    const std::string Validators =
        "ETag: " + std::string(szTag) + "\r\nLast-Modified: " + HttpDate(Info.st_mtime) + "\r\n";
    // If-None-Match must equal the tag exactly. A list of tags, or a weak tag, never matches, and
    // the full reply is sent instead.
    if (pszIfNoneMatch != nullptr && std::string(pszIfNoneMatch) == szTag)
    {
        Reply.CloseFile();
        Reply.m_Status = 304;
        Reply.m_Head = StatusLine(304) + Validators + kCommonHeaders + "\r\n";
        return Reply;
    }
    tByteRange Range;
    switch (ParseByteRange(pszRange, Size, Range))
    {
    case eRangeResult::UNSATISFIABLE:
        // Assigning the text reply closes the opened file. The Content-Range header is inserted
        // before the final CRLF, so it lands ahead of the blank line.
        Reply = Text(416, "text/plain", "Range not satisfiable.\n", bHead);
        Reply.m_Head.insert(Reply.m_Head.size() - 2, "Content-Range: bytes */" + std::to_string(Size) + "\r\n");
        return Reply;
    case eRangeResult::PARTIAL:
        Reply.m_Status = 206;
        // The file stays open, and Send() streams Length bytes from Offset with sendfile.
        Reply.m_Offset = Range.m_First;
        Reply.m_Length = Range.m_Length;
        break;
    case eRangeResult::WHOLE:
        Reply.m_Status = 200;
        Reply.m_Length = Size;
        break;
    }
    Reply.m_Head = StatusLine(Reply.m_Status) + "Content-Type: " + mg_get_builtin_mime_type(Path.c_str()) +
                   "\r\nContent-Length: " + std::to_string(Reply.m_Length) + "\r\n" + Validators + kCommonHeaders;
    if (Reply.m_Status == 206)
    {
        // For example, a first byte of 100 and a length of 50 in a 1000-byte file give "bytes
        // 100-149/1000".
        Reply.m_Head += "Content-Range: bytes " + std::to_string(Range.m_First) + "-" +
                        std::to_string(Range.m_First + Range.m_Length - 1) + "/" + std::to_string(Size) + "\r\n";
    }
    Reply.m_Head += "\r\n";
    // A HEAD reply closes the file, so Send() skips the file part, while the head still states the
    // full Content-Length.
    if (bHead)
        Reply.CloseFile();
    return Reply;
}
