// Process-wide diagnostics: assertions that report and let the caller go on, and the last-error
// text by which native functions explain a failure to the script bindings.
// g_szError and g_bAsserts take no lock; the main thread is the one that uses them.
#pragma once

#include "Engine/StringManager.h"

namespace Tarnwell3D
{

// While true, a failed assertion is logged as an error. Starts true; the server switches it off.
extern bool g_bAsserts;

// The last error text; at most 1023 characters and a terminating zero.
extern char g_szError[1024];

// Logs "Assertion failed!..." with LogError while g_bAsserts is on; never stops the program.
void GShowAssert(const char* expression, const char* file, const char* function, int line);

// Formats the message (cut at 4095 bytes) and keeps at most 1023 characters of it in g_szError.
void SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Tarnwell3D

// Checks a condition, reports a failure through GShowAssert and yields the condition, so the
// site can handle the failing case itself: `if (!GASSERT(index < m_Size)) return false;`.
#define GASSERT(expression)                                                                                            \
    (static_cast<bool>(expression) ? true                                                                              \
                                   : (::Tarnwell3D::GShowAssert(#expression, __FILE__, __func__, __LINE__), false))

// The number of elements of a fixed array (assertion texts name table limits with it).
#define ARRAY_COUNT(array) (sizeof(array) / sizeof((array)[0]))
