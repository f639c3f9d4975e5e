// The process-wide engine context and the log calls that go through it.
#include "Engine/Context.h"

#include <sys/utsname.h>

#include <cstring>
#include <memory>

#include "Engine/BuiltinArchive.h"
#include "Engine/LogFormat.h"
#include "Engine/LogTap.h"
#include "Engine/MemoryStream.h"
#include "Engine/MountedPath.h"
#include "Engine/OS.h"
#include "Engine/TARArchive.h"

namespace Tarnwell3D
{

static Context* g_pContext = nullptr;

static const char* ColourOf(eLogType type)
{
    switch (type)
    {
    case LOGTYPE_WARN:
        return "\033[33;1m";
    case LOGTYPE_ERROR:
        return "\033[31;1m";
    case LOGTYPE_CRITICAL:
        return "\033[37;41m";
    default:
        return "\033[32;1m";
    }
}

Context::Context() : m_FileLog(this), m_pConsole(stdout)
{
    g_pContext = this;
    char part[256];
    snprintf(part, sizeof(part), "Tarnwell3D/%d.%d.%d", 1, 2, 0);
    AddUserAgent(part);
    struct utsname names;
    if (uname(&names) == 0)
    {
        snprintf(part, sizeof(part), " (%s %s)", names.sysname, names.machine);
        AddUserAgent(part);
    }
    // The executable's folder first, so its files take precedence over the built-in copies. When
    // /proc cannot tell the folder, the working directory stands in (never the host's root).
    std::string folder = OS::GetExecutableFolder();
    m_FileSystem.Mount(new CMountedPath(folder.empty() ? "." : folder.c_str()));
    std::unique_ptr<CTARArchive> builtin(new CTARArchive());
    Strong<Stream> archive = Strong<Stream>::Adopt(new CMemoryStream(g_BuiltinArchive, g_BuiltinArchiveSize));
    if (builtin->Read(archive))
        m_FileSystem.Mount(builtin.release());
    m_bInitialised = true;
}

Context::~Context()
{
    m_FileLog.StopLogging(); // the end banner goes out before anything the log may rely on
    if (g_pContext == this)
        g_pContext = nullptr;
}

Context* Context::Get()
{
    return g_pContext;
}

void Context::AddUserAgent(const char* part)
{
    if (!m_UserAgent.empty())
        m_UserAgent += ' ';
    m_UserAgent += part;
}

void Context::LogMessageV(eLogType type, const char* format, va_list args)
{
    char text[4096];
    FormatLogText(text, sizeof(text), format, args);
    FILE* console = stdout;
    if (g_pContext)
    {
        g_pContext->m_FileLog.WriteToLog(type, text);
        console = g_pContext->m_pConsole;
    }
    fprintf(console, "%s%s\033[0;0m\n", ColourOf(type), text); // one call: lines from threads stay whole
    TapLogLine(type, text);
}

void Context::LogMessage(eLogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageV(type, format, args);
    va_end(args);
}

void Context::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageV(LOGTYPE_INFO, format, args);
    va_end(args);
}

void Context::LogWarn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageV(LOGTYPE_WARN, format, args);
    va_end(args);
}

void Context::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageV(LOGTYPE_ERROR, format, args);
    va_end(args);
}

} // namespace Tarnwell3D
