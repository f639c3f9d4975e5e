// The base log sink: hands text to the Context's log.
#include "Engine/Logger.h"

#include <cstdarg>
#include <cstdio>

#include "Engine/Context.h"

namespace Tarnwell3D
{

void Logger::Log(eLogType type, const char* text)
{
    Context::LogMessage(type, "%s", text);
}

void Logger::LogFormatted(eLogType type, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Log(type, text);
}

} // namespace Tarnwell3D
