// Control characters in text that came from outside the server (clients, scripts, files): finding
// them and writing them in an inert, readable form, so such text can neither forge log lines nor
// drive the operator's terminal. Line feed and carriage return become "\n" and "\r", other C0
// characters and DEL "\xNN", and the C1 characters (UTF-8 C2 80 to C2 9F) "\u00NN". A tab is a
// control character too but is written as it is: it neither ends a line nor drives a terminal.
// Plain functions, any thread.
#pragma once

#include <cstddef>
#include <string>

namespace Tarnwell3D
{

// The number of bytes of the control character that starts the text (1 for C0 and DEL, 2 for a
// C1 character in UTF-8), or 0 when the text does not start with one. Looks at most `length` bytes.
size_t GetControlCharacterLength(const char* text, size_t length);

// Whether any of the `length` bytes (zero bytes included) begins a control character.
bool ContainsControlCharacter(const char* text, size_t length);

// Appends the `length` bytes to `out` (which holds `used` bytes of `size`) with every control
// character but the tab escaped, keeping room for a terminating zero, which is written. What does not fit is
// left out; an escape is never cut. Returns the new number of bytes used.
size_t AppendEscaped(char* out, size_t size, size_t used, const char* text, size_t length);

// The whole text with every control character but the tab escaped.
std::string EscapeControlCharacters(const std::string& text);

} // namespace Tarnwell3D
