// The CRC-32 table and update loop behind the name tables and the client-file checksums.
#include "Engine/CRC32.h"

#include "Engine/Stream.h"

#include <array>
#include <vector>

namespace Tarnwell3D
{

namespace
{

// Each entry is the byte's remainder after eight reflected shift-and-xor steps with the
// polynomial. Being constexpr, the table is built at compile time and needs no setup at run time.
constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x77073096u && kTable[255] == 0x2D02EF8Du, "not the reflected 0xEDB88320 table");

} // namespace

void CRC32Hash::AddBytes(const uint8_t* data, size_t count)
{
    uint32_t value = m_uiValue;
    // One lookup per byte: the low byte of the running value, xored with the data, picks the
    // entry, and the other 24 bits shift down. Starting from the all-ones value set by Clear, with
    // GetHash inverting, the text "123456789" gives 0xCBF43926.
    for (size_t i = 0; i < count; ++i)
        value = kTable[(value ^ data[i]) & 0xFF] ^ (value >> 8);
    m_uiValue = value;
}

uint32_t CRC32Hash::GetHash(const char* text, size_t length, bool lowerCase)
{
    CRC32Hash hash;
    hash.AddString(text, length, lowerCase);
    return hash.GetHash();
}

uint32_t CRC32Hash::GetHash(Stream* stream)
{
    CRC32Hash hash;
    // A null stream returns the CRC of nothing, ~0xFFFFFFFF = 0.
    if (stream == nullptr)
        return hash.GetHash();
    // The 1 MiB block lives on the heap, not the stack. A Read that returns 0 ends the loop,
    // whether at the end or on a failure, so a failing stream gives the CRC of the bytes read
    // before it failed.
    std::vector<uint8_t> block(size_t(1) << 20);
    for (size_t read; (read = stream->Read(block.data(), block.size())) != 0;)
        hash.AddBytes(block.data(), read);
    return hash.GetHash();
}

} // namespace Tarnwell3D
