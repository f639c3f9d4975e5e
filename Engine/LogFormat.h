// FormatLogText: printf formatting for the log. The format is the server's own text and is kept as
// it is, line breaks included; what its conversions produce (nicknames, chat, command parameters,
// script output, file contents) gets its control characters escaped (Engine/ControlCharacters.h).
// Used by the Context's log calls; plain function, any thread, no heap allocation.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Tarnwell3D
{

// Formats into `out` (`size` bytes, at least 1; the result is cut to fit and always terminated),
// drops one line feed that ends the formatted text, and returns the length written. `%n` writes
// nothing; a conversion the formatter does not know ends the formatting and is kept as text.
size_t FormatLogText(char* out, size_t size, const char* format, va_list args);

} // namespace Tarnwell3D
