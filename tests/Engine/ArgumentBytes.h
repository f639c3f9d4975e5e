// Helpers for the argument tests: encode a value into bytes, decode bytes into a value, and
// spell little-endian singles as bytes.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "Engine/Arguments.h"
#include "Engine/MemoryStream.h"
#include "Engine/UnlimitedStream.h"

namespace ArgumentBytes
{

using tBytes = std::vector<uint8_t>;

// The payload the value writes, or {0xEE} as a marker when Write fails.
inline tBytes Encode(const Tarnwell3D::CArgument& value)
{
    Tarnwell3D::Strong<Tarnwell3D::CUnlimitedStream> stream =
        Tarnwell3D::Strong<Tarnwell3D::CUnlimitedStream>::Adopt(new Tarnwell3D::CUnlimitedStream());
    if (!value.Write(stream))
        return {0xEE};
    return tBytes(stream->GetData(), stream->GetData() + stream->GetLength());
}

// Reads the value's payload from bytes; *consumed receives how far the read went.
inline bool Decode(Tarnwell3D::CArgument& value, const tBytes& bytes, long* consumed = nullptr)
{
    Tarnwell3D::Strong<Tarnwell3D::Stream> stream =
        Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(bytes.data(), bytes.size()));
    bool read = value.Read(stream);
    if (consumed)
        *consumed = stream->Tell();
    return read;
}

inline tBytes Singles(std::initializer_list<float> values)
{
    tBytes bytes;
    for (float value : values)
    {
        uint8_t raw[4];
        memcpy(raw, &value, 4); // the test hosts are little-endian
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return bytes;
}

inline tBytes Join(std::initializer_list<tBytes> parts)
{
    tBytes bytes;
    for (const tBytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

} // namespace ArgumentBytes
