// The protocol client's own byte-level reader and writer, independent of the server's stream code.
#include "tools/ProtocolClient/Wire.h"

#include <cstring>

namespace ProtoClient
{
namespace
{
// Writes the low byte first and drops bits above size bytes: 0x1234 with size 2 gives 0x34 then
// 0x12.
void PutLittleEndian(Bytes& out, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLittleEndian(const uint8_t* bytes, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}
} // namespace

void CWireWriter::U16(uint16_t value)
{
    PutLittleEndian(m_Bytes, value, 2);
}

void CWireWriter::U32(uint32_t value)
{
    PutLittleEndian(m_Bytes, value, 4);
}

void CWireWriter::U64(uint64_t value)
{
    PutLittleEndian(m_Bytes, value, 8);
}

void CWireWriter::F32(float value)
{
    uint32_t bits;
    // memcpy copies the IEEE bit pattern without breaking aliasing rules, and the pattern then
    // goes out little-endian like any uint32.
    memcpy(&bits, &value, 4);
    U32(bits);
}

void CWireWriter::F64(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, 8);
    U64(bits);
}

// 300 gives 0xAC 0x02: 300 & 0x7F is 44, with the continuation bit that is 0xAC, and 300 >> 7 is
// 2. Zero gives the single byte 0.
void CWireWriter::Length(uint32_t value)
{
    while (value > 127)
    {
        m_Bytes.push_back(static_cast<uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    m_Bytes.push_back(static_cast<uint8_t>(value));
}

void CWireWriter::String(const std::string& text)
{
    Length(static_cast<uint32_t>(text.size()));
    Raw(text.data(), text.size());
}

void CWireWriter::Raw(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + length);
}

bool CWireReader::Take(void* out, size_t length)
{
    // The check comes before the copy, so a short read leaves both the output and the position
    // unchanged.
    if (length > Remaining())
        return false;
    memcpy(out, m_pData + m_Position, length);
    m_Position += length;
    return true;
}

bool CWireReader::U8(uint8_t& value)
{
    return Take(&value, 1);
}

bool CWireReader::I8(int8_t& value)
{
    return Take(&value, 1);
}

bool CWireReader::U16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!Take(bytes, 2))
        return false;
    value = static_cast<uint16_t>(GetLittleEndian(bytes, 2));
    return true;
}

bool CWireReader::U32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!Take(bytes, 4))
        return false;
    value = static_cast<uint32_t>(GetLittleEndian(bytes, 4));
    return true;
}

bool CWireReader::I32(int32_t& value)
{
    uint32_t bits;
    if (!U32(bits))
        return false;
    // The cast keeps the two's complement bits, so 0xFFFFFFFF reads as -1.
    value = static_cast<int32_t>(bits);
    return true;
}

bool CWireReader::U64(uint64_t& value)
{
    uint8_t bytes[8];
    if (!Take(bytes, 8))
        return false;
    value = GetLittleEndian(bytes, 8);
    return true;
}

bool CWireReader::F32(float& value)
{
    uint32_t bits;
    if (!U32(bits))
        return false;
    memcpy(&value, &bits, 4);
    return true;
}

bool CWireReader::F64(double& value)
{
    uint64_t bits;
    if (!U64(bits))
        return false;
    memcpy(&value, &bits, 8);
    return true;
}

bool CWireReader::Length(uint32_t& value)
{
    value = 0;
    // At most five bytes are read, enough for 32 bits in 7-bit groups. 0xAC 0x02 decodes back to
    // 300.
    for (int shift = 0; shift < 35; shift += 7)
    {
        uint8_t byte;
        if (!U8(byte))
            return false;
        value |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    // Reaching this line means the fifth byte still had its continuation bit set; those five bytes
    // stay consumed.
    return false;
}

bool CWireReader::String(std::string& text)
{
    uint32_t length;
    // If the length cannot be read, Raw is never called and text is left untouched.
    return Length(length) && Raw(length, text);
}

bool CWireReader::Raw(size_t length, std::string& out)
{
    if (length > Remaining())
        return false; // before allocating: the length came from outside
    // assign copies the bytes, so the string does not depend on the borrowed buffer afterwards.
    out.assign(reinterpret_cast<const char*>(m_pData + m_Position), length);
    m_Position += length;
    return true;
}
} // namespace ProtoClient
