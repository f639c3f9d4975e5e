// CRC32Hash: the standard reflected CRC-32 (ISO-HDLC, as in zlib and PNG). It is the key of every
// case-insensitive name table and the checksum of client files. A hash object belongs to its caller;
// the static helpers keep their state on the stack or the heap and may run on any thread.
#pragma once

#include "Engine/HashAdders.h"

#include <cstddef>
#include <cstdint>

namespace Tarnwell3D
{

class Stream;

class CRC32Hash : public CHashAdders<CRC32Hash>
{
public:
    CRC32Hash() { Clear(); }

    void Clear() { m_uiValue = 0xFFFFFFFFu; }
    void AddBytes(const uint8_t* data, size_t count);

    // The CRC of everything added so far; more data may follow.
    uint32_t GetHash() const { return ~m_uiValue; }

    // The key of a name: the CRC of at most `length` characters of `text` (stopping at a zero), folded
    // to lower case when `lowerCase` is set. A null text gives the CRC of nothing, 0.
    static uint32_t GetHash(const char* text, size_t length, bool lowerCase);

    // The CRC of the bytes of `stream` from its position to its end, read 1 MiB at a time; the stream is
    // left at its end. A null stream gives 0. The stream is borrowed for the call.
    static uint32_t GetHash(Stream* stream);

private:
    uint32_t m_uiValue;
};

} // namespace Tarnwell3D
