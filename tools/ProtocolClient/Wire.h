// The protocol test client's own byte-level encoding of game messages: little-endian numbers,
// 7-bit encoded lengths and length-prefixed strings, written without the server's stream code
// so that the client checks the server against an independent reading of the protocol.
// Plain values; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ProtoClient
{
using Bytes = std::vector<uint8_t>;

class CWireWriter
{
public:
    void U8(uint8_t value) { m_Bytes.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U64(uint64_t value);
    void F32(float value);
    void F64(double value);
    // Low 7 bits first, high bit set on every byte but the last.
    void Length(uint32_t value);
    // A 7-bit encoded length, then the bytes.
    void String(const std::string& text);
    void Raw(const void* data, size_t length);

    const Bytes& GetBytes() const { return m_Bytes; }
    Bytes Take() { return std::move(m_Bytes); }

private:
    Bytes m_Bytes;
};

// Reads from borrowed bytes that must outlive the reader. Every read fails (returning false and
// consuming nothing further) once the data runs out; lengths are checked against what remains
// before anything is allocated.
class CWireReader
{
public:
    CWireReader(const uint8_t* data, size_t length) : m_pData(data), m_Length(length) {}
    explicit CWireReader(const Bytes& bytes) : CWireReader(bytes.data(), bytes.size()) {}

    bool U8(uint8_t& value);
    bool I8(int8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool I32(int32_t& value);
    bool U64(uint64_t& value);
    bool F32(float& value);
    bool F64(double& value);
    // Fails after five bytes that all carry the continuation bit.
    bool Length(uint32_t& value);
    bool String(std::string& text);
    bool Raw(size_t length, std::string& out);

    size_t Remaining() const { return m_Length - m_Position; }
    bool AtEnd() const { return m_Position == m_Length; }

private:
    bool Take(void* out, size_t length);

    const uint8_t* m_pData;
    size_t m_Length;
    size_t m_Position = 0;
};
} // namespace ProtoClient
