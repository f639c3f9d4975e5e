// The byte and string adders shared by the digest classes (CRC32Hash, CMD5Hash, CSHA256).
// A digest derives from CHashAdders<itself> and supplies AddBytes; the adders keep no state of their own,
// so they are as thread-safe as the digest object they work on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnwell3D
{

// Folds A-Z to a-z and leaves every other byte alone: name keys must not change with the process locale.
inline uint8_t FoldNameByte(uint8_t value)
{
    return (value >= 'A' && value <= 'Z') ? static_cast<uint8_t>(value + ('a' - 'A')) : value;
}

template <class Digest> class CHashAdders
{
public:
    void AddByte(uint8_t value) { Self().AddBytes(&value, 1); }

    // Adds at most `length` characters of `text`, stopping early at a zero character; with `lowerCase`
    // each character is folded to lower case first. A null `text` or a `length` of 0 adds nothing.
    void AddString(const char* text, size_t length, bool lowerCase)
    {
        if (text == nullptr)
            return;
        uint8_t chunk[256]; // fold into a small stack buffer so the digest sees whole runs, not single bytes
        size_t used = 0;
        for (size_t i = 0; i < length && text[i] != '\0'; ++i)
        {
            uint8_t value = static_cast<uint8_t>(text[i]);
            chunk[used++] = lowerCase ? FoldNameByte(value) : value;
            if (used == sizeof(chunk))
            {
                Self().AddBytes(chunk, used);
                used = 0;
            }
        }
        if (used != 0)
            Self().AddBytes(chunk, used);
    }

    // The same over the whole zero-terminated `text`; a null `text` adds nothing.
    void AddString(const char* text, bool lowerCase) { AddString(text, SIZE_MAX, lowerCase); }

private:
    Digest& Self() { return static_cast<Digest&>(*this); }
};

} // namespace Tarnwell3D
