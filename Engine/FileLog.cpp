// The log file: line layout, banners and the byte-order mark of a new file.
#include "Engine/FileLog.h"

#include <sys/utsname.h>

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "Engine/StringManager.h"
#include "Engine/TextWriter.h"

namespace Tarnwell3D
{

// Separator line printed above and below each banner title.
static const char kDashes[] = "------------------------------------------------------------";

// Indexed directly by eLogType, so entry 0 (no tag) goes with LOGTYPE_NONE and the order here must
// follow the enum; each tag is padded to ten characters so the text always starts in the same
// column.
static const char* const kLevelTags[] = {
    "", "[VERBOSE] ", "[DEBUG]   ", "[INFO]    ", "[WARN]    ", "[ERROR]   ", "[CRITICAL]",
};

CFileLog::CFileLog(Context* context) : m_pContext(context)
{
    // Default stamp: day/month/year, a dash, then the locale's time representation from %X.
    SetTimestampFormat("%d/%m/%Y - %X");
}

CFileLog::~CFileLog()
{
    // Writes the closing banner while the stream reference is still held.
    StopLogging();
}

void CFileLog::SetTimestampFormat(const char* format)
{
    _strlcpy(m_szTimestampFormat, format, sizeof(m_szTimestampFormat));
}

void CFileLog::StartLogging(Stream* stream)
{
    // Stored before the null test, so passing null drops the current stream without writing the
    // end banner.
    m_pLogStream = stream;
    if (!m_pLogStream)
        return;
    Print("%s", kDashes);
    Print("%s", "--------------------- Logging Started ----------------------");
    Print("%s", kDashes);
    Print("Tarnwell %d.%d.%d", 1, 2, 0);
    Print("Platform: %s", "Linux");
    struct utsname names;
    if (uname(&names) == 0)
        Print("%s %s", names.sysname, names.machine);
    Print("%s", kDashes);
}

void CFileLog::StopLogging()
{
    if (!m_pLogStream)
        return;
    Print("%s", kDashes);
    Print("%s", "---------------------- Logging Ended -----------------------");
    Print("%s", kDashes);
    // Released only after the banner, because nothing is written once the stream is gone.
    m_pLogStream.Reset();
}

void CFileLog::Print(const char* format, ...)
{
    // Longer output is cut by vsnprintf to 4095 bytes plus the terminator.
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    WriteToLog(LOGTYPE_NONE, text);
}

void CFileLog::WriteToLog(eLogType type, const char* text)
{
    if (!m_pLogStream)
        return;
    // Sized for the largest parts: "<stamp> " is at most 514 bytes, the tag 10, Print's text 4095
    // and the line end 2, which is 4621 in all.
    char line[512 + 4096 + 16];
    size_t used = 0;
    if (m_szTimestampFormat[0] != '\0')
    {
        char stamp[512];
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        if (strftime(stamp, sizeof(stamp), m_szTimestampFormat, &local) == 0)
            stamp[0] = '\0'; // too long for the buffer: an empty stamp rather than garbage
        used = snprintf(line, sizeof(line), "<%s> ", stamp);
    }
    if (type > LOGTYPE_NONE && type <= LOGTYPE_CRITICAL)
        used += snprintf(line + used, sizeof(line) - used, "%s", kLevelTags[type]);
    size_t length = strlen(text);
    // Text longer than what is left is cut so CR LF still fit; with no stamp and no tag the text
    // may take 4622 bytes.
    size_t room = sizeof(line) - used - 2; // the line end always fits
    if (length > room)
        length = room;
    memcpy(line + used, text, length);
    used += length;
    line[used++] = '\r';
    line[used++] = '\n';
    // The line is not zero-terminated; the writer gets its length instead.
    CTextWriter writer(m_pLogStream);
    writer.Write(line, used);
    // Print passes LOGTYPE_NONE, so banners and plain lines wait for Flush.
    if (type >= LOGTYPE_WARN)
        m_pLogStream->Flush();
}

void CFileLog::Flush()
{
    if (m_pLogStream)
        m_pLogStream->Flush();
}

} // namespace Tarnwell3D
