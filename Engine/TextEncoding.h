// The text encodings recognised by their byte-order marks, and UTF-8 encoding of one character.
// Stateless; any thread.
#pragma once

#include <cstddef>

namespace Tarnwell3D
{

enum eEncoding
{
    ENCODING_UTF8 = 1,
    ENCODING_UTF16 = 2,
    ENCODING_UTF32 = 3,
};

// Writes the UTF-8 form of the character into out and returns its size (1 to 4), or 0 for a
// value above 0x10FFFF.
inline size_t EncodeUTF8(char32_t character, char out[4])
{
    if (character < 0x80)
    {
        out[0] = static_cast<char>(character);
        return 1;
    }
    if (character < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (character >> 6));
        out[1] = static_cast<char>(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (character >> 12));
        out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (character & 0x3F));
        return 3;
    }
    if (character <= 0x10FFFF)
    {
        out[0] = static_cast<char>(0xF0 | (character >> 18));
        out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (character & 0x3F));
        return 4;
    }
    return 0;
}

} // namespace Tarnwell3D
