// A window of another stream.
#include "Engine/StreamRangeStream.h"

#include <climits>

namespace Tarnwell3D
{

CStreamRangeStream::CStreamRangeStream(Stream* base, size_t offset, size_t length)
    : m_pBase(base), m_Offset(offset), m_Length(length)
{
}

bool CStreamRangeStream::SeekBase()
{
    // Checks that m_Offset + m_Position fits in a long without computing a sum that could wrap;
    // offset 1024 and position 10 seek the base to 1034.
    if (m_Offset > static_cast<size_t>(LONG_MAX) - m_Position)
        return false;
    return m_pBase->Seek(static_cast<long>(m_Offset + m_Position), SEEK_SET);
}

size_t CStreamRangeStream::Read(void* dst, size_t n)
{
    if (m_Position >= m_Length || !SeekBase())
        return 0;
    // The read is clipped to the window, so base data past the window is never returned: a
    // 100-byte window at position 90 reads at most 10 bytes.
    size_t available = m_Length - m_Position;
    size_t got = m_pBase->Read(dst, n < available ? n : available);
    m_Position += got;
    return got;
}

size_t CStreamRangeStream::Write(const void* src, size_t n)
{
    // A request larger than the room left in the window writes nothing at all, not a partial
    // prefix.
    if (n > m_Length - m_Position || !SeekBase()) // Seek keeps m_Position <= m_Length
        return 0;
    size_t written = m_pBase->Write(src, n);
    m_Position += written;
    return written;
}

bool CStreamRangeStream::Seek(long offset, int origin)
{
    size_t target;
    // Positions are relative to the window: SEEK_END counts from m_Length, and the end itself is
    // accepted, so Tell may equal GetLength.
    if (!ResolveSeek(offset, origin, m_Position, m_Length, &target) || target > m_Length)
        return false;
    m_Position = target;
    return true;
}

long CStreamRangeStream::Tell()
{
    // The position is tracked here and not asked of the base, whose position other windows may
    // have moved.
    return static_cast<long>(m_Position);
}

long CStreamRangeStream::GetLength()
{
    return static_cast<long>(m_Length);
}

} // namespace Tarnwell3D
