// CBinaryReader: reads the engine's binary encoding from a stream (referenced for the reader's
// life); the mirror of CBinaryWriter. Every read returns false when the stream ran short, leaving
// the output unspecified. Length prefixes come from outside (packets, files) and are checked
// against the bytes that remain before anything is allocated.
#pragma once

#include <cstdint>

#include "Engine/Mathematics/Vector3D.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CBinaryReader
{
public:
    explicit CBinaryReader(Stream* stream);

    // Each reads count consecutive values into values[0..count).
    bool ReadUInt8(uint8_t* values, size_t count = 1);
    bool ReadInt8(int8_t* values, size_t count = 1);
    bool ReadUInt16(uint16_t* values, size_t count = 1);
    bool ReadInt16(int16_t* values, size_t count = 1);
    bool ReadUInt32(uint32_t* values, size_t count = 1);
    bool ReadInt32(int32_t* values, size_t count = 1);
    bool ReadUInt64(uint64_t* values, size_t count = 1);
    bool ReadInt64(int64_t* values, size_t count = 1);
    bool ReadSingle(float* values, size_t count = 1);
    bool ReadDouble(double* values, size_t count = 1);
    bool ReadVector3D(CVector3D* values, size_t count = 1);
    // One byte; true when it is not zero.
    bool ReadBoolean(bool& value);
    bool Read(void* data, size_t size);

    // Fails on a short stream or after five bytes that all carry the continuation bit.
    bool Read7BitEncodedInt(int* value);
    bool Read7BitEncodedUInt(uint32_t* value);
    // A 7-bit encoded count of bytes (or of items of at least one byte each) that must still be
    // in the stream: fails, consuming the prefix only, when it exceeds GetRemaining().
    bool ReadLength(size_t* length);
    // A length-prefixed text in a new buffer of length + 1 bytes, zero-terminated; free it with
    // GFree. The text may hold zero bytes; *length (when given) receives its length. Null when the
    // prefix is bad or larger than what remains, memory runs out or the text is short.
    char* ReadString(size_t* length);

    // Bytes left between the stream's position and its end.
    size_t GetRemaining() const { return m_pStream->GetRemaining(); }
    Stream* GetStream() const { return m_pStream; }

private:
    template <typename T> bool ReadLittleEndian(T* values, size_t count);

    Strong<Stream> m_pStream;
};

} // namespace Tarnwell3D
