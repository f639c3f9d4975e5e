// CStreamRangeStream: a window [offset, offset + length) of another stream (an archive member in
// its archive). It holds a reference to the base stream and seeks it before each access, so the
// base must not be used by anyone else in between.
#pragma once

#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CStreamRangeStream : public Stream
{
public:
    CStreamRangeStream(Stream* base, size_t offset, size_t length);

    size_t Read(void* dst, size_t n) override;
    // Writes only when the whole request fits in the window.
    size_t Write(const void* src, size_t n) override;
    // Refuses positions below 0 or beyond the window.
    bool Seek(long offset, int origin) override;
    long Tell() override;
    long GetLength() override;

private:
    bool SeekBase();

    Strong<Stream> m_pBase;
    size_t m_Offset;
    size_t m_Length;
    size_t m_Position = 0;
};

} // namespace Tarnwell3D
