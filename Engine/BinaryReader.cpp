// The binary encoding, reading side.
#include "Engine/BinaryReader.h"

#include <cstdlib>

#include "Engine/ByteOrder.h"

namespace Tarnwell3D
{

// Keeps the stream in a Strong reference for the reader's life; every read starts at the stream's
// current position.
CBinaryReader::CBinaryReader(Stream* stream) : m_pStream(stream) {}

bool CBinaryReader::Read(void* data, size_t size)
{
    // A zero size succeeds without calling the stream, so empty arrays and empty strings never
    // pass a buffer on. Any short read counts as failure, and the bytes already taken from the
    // stream stay consumed.
    return size == 0 || m_pStream->Read(data, size) == size;
}

// Values are read one at a time through a byte buffer, so the result is right on either host byte
// order. On failure the values before index i are filled and the later ones are untouched.
template <typename T> bool CBinaryReader::ReadLittleEndian(T* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        unsigned char bytes[sizeof(T)];
        if (!Read(bytes, sizeof(T)))
            return false;
        FromLittleEndian(bytes, &values[i], sizeof(T));
    }
    return true;
}

// A single byte has no byte order, so the whole array comes in one Read.
bool CBinaryReader::ReadUInt8(uint8_t* values, size_t count)
{
    return Read(values, count);
}
bool CBinaryReader::ReadInt8(int8_t* values, size_t count)
{
    return Read(values, count);
}
bool CBinaryReader::ReadUInt16(uint16_t* values, size_t count)
{
    return ReadLittleEndian(values, count);
}
bool CBinaryReader::ReadInt16(int16_t* values, size_t count)
{
    return ReadLittleEndian(values, count);
}
bool CBinaryReader::ReadUInt32(uint32_t* values, size_t count)
{
    return ReadLittleEndian(values, count);
}
bool CBinaryReader::ReadInt32(int32_t* values, size_t count)
{
    return ReadLittleEndian(values, count);
}
bool CBinaryReader::ReadUInt64(uint64_t* values, size_t count)
{
    return ReadLittleEndian(values, count);
}
bool CBinaryReader::ReadInt64(int64_t* values, size_t count)
{
    return ReadLittleEndian(values, count);
}
bool CBinaryReader::ReadSingle(float* values, size_t count)
{
    return ReadLittleEndian(values, count);
}
bool CBinaryReader::ReadDouble(double* values, size_t count)
{
    return ReadLittleEndian(values, count);
}

// Each component is read as a single, x then y then z, matching WriteVector3D; vectors before a
// failing one stay filled.
bool CBinaryReader::ReadVector3D(CVector3D* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!ReadSingle(&values[i].x) || !ReadSingle(&values[i].y) || !ReadSingle(&values[i].z))
            return false;
    }
    return true;
}

bool CBinaryReader::ReadBoolean(bool& value)
{
    uint8_t byte;
    if (!ReadUInt8(&byte))
        return false;
    // Any nonzero byte reads as true, not only the 1 that WriteBoolean writes.
    value = byte != 0;
    return true;
}

bool CBinaryReader::Read7BitEncodedUInt(uint32_t* value)
{
    uint32_t result = 0;
    // At most five bytes are taken (shifts 0, 7, 14, 21, 28). For example, 0xAC 0x02 gives 0x2C,
    // then adds 2 << 7 = 256 for 300, and stops at 0x02 because its top bit is clear.
    for (int shift = 0; shift < 35; shift += 7)
    {
        uint8_t byte;
        if (!ReadUInt8(&byte))
            return false;
        result |= static_cast<uint32_t>(byte & 0x7F) << shift; // bits beyond 32 fall away
        if (!(byte & 0x80))
        {
            *value = result;
            return true;
        }
    }
    // Reached only after five bytes that all had the continuation bit; *value is left unchanged.
    return false;
}

bool CBinaryReader::Read7BitEncodedInt(int* value)
{
    // The 32 unsigned bits are taken back as an int, the inverse of the writer's cast, so -1
    // written as FF FF FF FF 0F reads back as -1.
    uint32_t result;
    if (!Read7BitEncodedUInt(&result))
        return false;
    *value = static_cast<int>(result);
    return true;
}

bool CBinaryReader::ReadLength(size_t* length)
{
    uint32_t value;
    // Checked before anything is allocated, so a damaged prefix of, say, 4 GiB in a 100-byte
    // packet fails here instead of reaching malloc.
    if (!Read7BitEncodedUInt(&value) || value > GetRemaining())
        return false;
    *length = value;
    return true;
}

char* CBinaryReader::ReadString(size_t* length)
{
    size_t size;
    if (!ReadLength(&size))
        return nullptr;
    // One extra byte holds the terminator; size is at most 2^32 - 1 and no more than the bytes
    // that remain.
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text)
        return nullptr;
    if (!Read(text, size))
    {
        free(text);
        return nullptr;
    }
    // Zero bytes inside the text are kept. The terminator only serves C-string callers, while
    // *length carries the real length.
    text[size] = '\0';
    if (length)
        *length = size;
    return text;
}

} // namespace Tarnwell3D
