// CBinaryWriter: writes the engine's binary encoding to a stream (referenced for the writer's
// life): little-endian numbers, IEEE 754 floats, one-byte booleans, 7-bit encoded lengths and
// length-prefixed strings. No framing, no state besides the stream. Each call returns true only
// when every byte was written.
#pragma once

#include <cstdint>

#include "Engine/Mathematics/Vector3D.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CBinaryWriter
{
public:
    explicit CBinaryWriter(Stream* stream);

    bool WriteUInt8(uint8_t value);
    bool WriteInt8(int8_t value);
    bool WriteUInt16(uint16_t value);
    bool WriteInt16(int16_t value);
    bool WriteUInt32(uint32_t value);
    bool WriteInt32(int32_t value);
    bool WriteUInt64(uint64_t value);
    bool WriteInt64(int64_t value);
    bool WriteSingle(float value);
    bool WriteDouble(double value);
    bool WriteBoolean(bool value);
    // x, y, z as singles.
    bool WriteVector3D(const CVector3D& value);

    bool WriteUInt8(const uint8_t* values, size_t count);
    bool WriteUInt16(const uint16_t* values, size_t count);
    bool WriteUInt32(const uint32_t* values, size_t count);
    bool WriteInt32(const int32_t* values, size_t count);
    bool WriteSingle(const float* values, size_t count);
    bool WriteVector3D(const CVector3D* values, size_t count);

    // 1 to 5 bytes of the value taken as unsigned 32 bits, 7 bits per byte, low bits first.
    bool Write7BitEncodedInt(int value);
    // The length's low 32 bits 7-bit encoded, then the bytes; null text is written as length 0.
    bool WriteString(const char* text, size_t length);
    bool WriteString(const char* text);
    bool Write(const void* data, size_t size);

    static size_t Get7BitEncodedIntSize(int value);
    static size_t GetStringSize(size_t length);

    Stream* GetStream() const { return m_pStream; }

private:
    template <typename T> bool WriteLittleEndian(T value);

    Strong<Stream> m_pStream;
};

} // namespace Tarnwell3D
