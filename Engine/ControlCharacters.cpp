// Escaping control characters in outside text so it can neither forge log lines nor drive a terminal.
#include "Engine/ControlCharacters.h"

#include <cstdio>
#include <cstring>

namespace Tarnwell3D
{

namespace
{
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kUtf8C1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;

// Writes the escape of the control character into `escape` (at least 8 bytes); returns its length.
size_t FormatEscape(const unsigned char* character, size_t length, char* escape)
{
    if (length == 2)
        return static_cast<size_t>(snprintf(escape, 8, "\\u%04X", character[1]));
    switch (character[0])
    {
    case '\n':
        return static_cast<size_t>(snprintf(escape, 8, "\\n"));
    case '\r':
        return static_cast<size_t>(snprintf(escape, 8, "\\r"));
    default:
        return static_cast<size_t>(snprintf(escape, 8, "\\x%02X", character[0]));
    }
}
} // namespace

size_t GetControlCharacterLength(const char* text, size_t length)
{
    if (length == 0)
        return 0;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x20 || first == kDelete)
        return 1;
    if (first == kUtf8C1Lead && length >= 2)
    {
        const unsigned char second = static_cast<unsigned char>(text[1]);
        if (second >= kC1First && second <= kC1Last)
            return 2;
    }
    return 0;
}

bool ContainsControlCharacter(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (GetControlCharacterLength(text + i, length - i) != 0)
            return true;
    }
    return false;
}

size_t AppendEscaped(char* out, size_t size, size_t used, const char* text, size_t length)
{
    if (size == 0 || used >= size)
        return used;
    for (size_t i = 0; i < length;)
    {
        const size_t control = text[i] == '\t' ? 0 : GetControlCharacterLength(text + i, length - i);
        char escape[8];
        const char* piece = text + i;
        size_t pieceLength = 1;
        if (control != 0)
        {
            pieceLength = FormatEscape(reinterpret_cast<const unsigned char*>(text + i), control, escape);
            piece = escape;
        }
        if (used + pieceLength > size - 1)
            break; // the zero needs its byte, and an escape goes in whole or not at all
        memcpy(out + used, piece, pieceLength);
        used += pieceLength;
        i += control != 0 ? control : 1;
    }
    out[used] = '\0';
    return used;
}

std::string EscapeControlCharacters(const std::string& text)
{
    constexpr size_t kMostGrowth = 4; // "\xNN" for one byte; "\u00NN" for two
    std::string escaped(text.size() * kMostGrowth + 1, '\0');
    escaped.resize(AppendEscaped(&escaped[0], escaped.size(), 0, text.data(), text.size()));
    return escaped;
}

} // namespace Tarnwell3D
