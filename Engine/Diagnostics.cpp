// Assertions that report through the log, and the last-error text.
#include "Engine/Diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "Engine/Context.h"

namespace Tarnwell3D
{

bool g_bAsserts = true;
char g_szError[1024];

void GShowAssert(const char* expression, const char* file, const char* function, int line)
{
    if (!g_bAsserts)
        return;
    // Formatted by the log itself: its line breaks are the report's own and stay line breaks.
    Context::LogError("Assertion failed!\n\nFile: %s\nFunction: %s\nLine: %d\n\nExpression: %s", file, function, line,
                      expression);
}

void SetError(const char* format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    _strlcpy(g_szError, message, sizeof(g_szError));
}

} // namespace Tarnwell3D
