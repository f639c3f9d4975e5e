// The binary encoding, writing side.
#include "Engine/BinaryWriter.h"

#include <cstring>

#include "Engine/ByteOrder.h"

namespace Tarnwell3D
{

// Holds the stream in a Strong reference; every write goes at the stream's current position.
CBinaryWriter::CBinaryWriter(Stream* stream) : m_pStream(stream) {}

// Goes through a byte buffer, so the stream sees the least significant byte first on any host. A
// float is copied bit for bit, so its IEEE 754 pattern travels unchanged.
template <typename T> bool CBinaryWriter::WriteLittleEndian(T value)
{
    unsigned char bytes[sizeof(T)];
    ToLittleEndian(&value, bytes, sizeof(T));
    return Write(bytes, sizeof(T));
}

bool CBinaryWriter::Write(const void* data, size_t size)
{
    // A zero size succeeds without a stream call, so a null text of length 0 from WriteString is
    // never passed on. A partial write returns false, and the bytes already written stay in the
    // stream.
    return size == 0 || m_pStream->Write(data, size) == size;
}

bool CBinaryWriter::WriteUInt8(uint8_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteInt8(int8_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteUInt16(uint16_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteInt16(int16_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteUInt32(uint32_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteInt32(int32_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteUInt64(uint64_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteInt64(int64_t value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteSingle(float value)
{
    return WriteLittleEndian(value);
}
bool CBinaryWriter::WriteDouble(double value)
{
    return WriteLittleEndian(value);
}

bool CBinaryWriter::WriteBoolean(bool value)
{
    // Always writes 0 or 1, which ReadBoolean reads back by testing for nonzero.
    return WriteUInt8(value ? 1 : 0);
}

bool CBinaryWriter::WriteVector3D(const CVector3D& value)
{
    return WriteSingle(value.x) && WriteSingle(value.y) && WriteSingle(value.z);
}

// Bytes have no order, so the array goes out in one Write.
bool CBinaryWriter::WriteUInt8(const uint8_t* values, size_t count)
{
    return Write(values, count);
}

// The array forms write value by value so the byte order holds on any host.
template <typename T>
static bool WriteEach(CBinaryWriter& writer, bool (CBinaryWriter::*write)(T), const T* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!(writer.*write)(values[i]))
            return false;
    }
    return true;
}

bool CBinaryWriter::WriteUInt16(const uint16_t* values, size_t count)
{
    // The explicit type argument picks the one-value overload out of the overloaded name. A
    // failure stops at that element, with the earlier ones already written.
    return WriteEach<uint16_t>(*this, &CBinaryWriter::WriteUInt16, values, count);
}

bool CBinaryWriter::WriteUInt32(const uint32_t* values, size_t count)
{
    return WriteEach<uint32_t>(*this, &CBinaryWriter::WriteUInt32, values, count);
}

bool CBinaryWriter::WriteInt32(const int32_t* values, size_t count)
{
    return WriteEach<int32_t>(*this, &CBinaryWriter::WriteInt32, values, count);
}

bool CBinaryWriter::WriteSingle(const float* values, size_t count)
{
    return WriteEach<float>(*this, &CBinaryWriter::WriteSingle, values, count);
}

bool CBinaryWriter::WriteVector3D(const CVector3D* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!WriteVector3D(values[i]))
            return false;
    }
    return true;
}

bool CBinaryWriter::Write7BitEncodedInt(int value)
{
    unsigned char bytes[5];
    size_t size = 0;
    // A negative value goes as its 32-bit two's complement pattern, so it always takes five bytes:
    // -1 becomes FF FF FF FF 0F.
    uint32_t rest = static_cast<uint32_t>(value);
    // For example, 300 gives (300 & 0x7F) | 0x80 = 0xAC, leaving 2, which becomes the final byte
    // 0x02. Any value of 127 or less fits in one byte.
    while (rest > 127)
    {
        bytes[size++] = static_cast<unsigned char>((rest & 0x7F) | 0x80);
        rest >>= 7;
    }
    bytes[size++] = static_cast<unsigned char>(rest);
    // Each pass shifts out seven of the 32 bits, so the buffer never holds more than five bytes,
    // and they go out in one Write.
    return Write(bytes, size);
}

bool CBinaryWriter::WriteString(const char* text, size_t length)
{
    // A null text writes only the zero prefix, which the reader sees as an empty string.
    if (!text)
        length = 0;
    length &= 0xFFFFFFFFu; // the prefix carries 32 bits; the bytes written must match it
    return Write7BitEncodedInt(static_cast<int>(static_cast<uint32_t>(length))) && Write(text, length);
}

bool CBinaryWriter::WriteString(const char* text)
{
    // strlen stops at the first zero byte, so texts that hold zeros need the form that takes a
    // length.
    return WriteString(text, text ? strlen(text) : 0);
}

size_t CBinaryWriter::Get7BitEncodedIntSize(int value)
{
    // Counts bytes the same way Write7BitEncodedInt emits them, so sizes are known before writing:
    // 127 gives 1, 128 gives 2, and any negative value gives 5.
    size_t size = 1;
    for (uint32_t rest = static_cast<uint32_t>(value); rest > 127; rest >>= 7)
        ++size;
    return size;
}

size_t CBinaryWriter::GetStringSize(size_t length)
{
    length &= 0xFFFFFFFFu;
    // The prefix bytes plus the text bytes, exactly what WriteString(text, length) writes; length
    // 200 gives 2 + 200 = 202.
    return Get7BitEncodedIntSize(static_cast<int>(static_cast<uint32_t>(length))) + length;
}

} // namespace Tarnwell3D
