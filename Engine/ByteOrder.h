// Conversion between host numbers and the little-endian byte order of every binary format.
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstring>

namespace Tarnwell3D
{

// Copies a number of size bytes into bytes[0..size) least significant byte first.
inline void ToLittleEndian(const void* value, unsigned char* bytes, size_t size)
{
    memcpy(bytes, value, size);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t i = 0; i < size / 2; ++i)
    {
        unsigned char swap = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = swap;
    }
#endif
}

// The reverse of ToLittleEndian.
inline void FromLittleEndian(const unsigned char* bytes, void* value, size_t size)
{
    memcpy(value, bytes, size);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    unsigned char* out = static_cast<unsigned char*>(value);
    for (size_t i = 0; i < size / 2; ++i)
    {
        unsigned char swap = out[i];
        out[i] = out[size - 1 - i];
        out[size - 1 - i] = swap;
    }
#endif
}

} // namespace Tarnwell3D
