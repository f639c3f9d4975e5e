// A fixed window on memory.
#include "Engine/MemoryStream.h"

#include <cstring>

namespace Tarnwell3D
{

constexpr unsigned FLAG_READ = 1;
constexpr unsigned FLAG_WRITE = 2;

// Bits of m_Flags: the constructors set FLAG_READ and FLAG_WRITE from their read and write
// arguments, and Read and Write return 0 whenever their bit is clear.
CMemoryStream::CMemoryStream(void* data, size_t length, bool read, bool write)
    : CMemoryStream(nullptr, data, length, read, write)
{
}

// The const is cast away only to share the main constructor; write is false, so Write refuses
// every call and never touches these bytes.
CMemoryStream::CMemoryStream(const void* data, size_t length)
    : CMemoryStream(nullptr, const_cast<void*>(data), length, true, false)
{
}

CMemoryStream::CMemoryStream(CBaseObject* owner, void* data, size_t length, bool read, bool write)
    : m_pOwner(owner), m_pData(static_cast<unsigned char*>(data)), m_Length(length),
      m_Flags((read ? FLAG_READ : 0) | (write ? FLAG_WRITE : 0))
{
}

size_t CMemoryStream::Read(void* dst, size_t n)
{
    if (!(m_Flags & FLAG_READ) || m_Position >= m_Length)
        return 0;
    // Read clamps to what is left: with length 10 and position 8, a request for 5 copies 2 bytes
    // and leaves the position at 10.
    size_t available = m_Length - m_Position;
    if (n > available)
        n = available;
    if (n == 0)
        return 0;
    memcpy(dst, m_pData + m_Position, n);
    m_Position += n;
    return n;
}

size_t CMemoryStream::Write(const void* src, size_t n)
{
    // Unlike Read, a write that does not fit whole copies nothing and returns 0.
    if (!(m_Flags & FLAG_WRITE) || n == 0 || n > m_Length - m_Position) // m_Position <= m_Length
        return 0;
    memcpy(m_pData + m_Position, src, n);
    m_Position += n;
    return n;
}

bool CMemoryStream::Seek(long offset, int origin)
{
    size_t target;
    if (!ResolveSeek(offset, origin, m_Position, m_Length, &target) || target > m_Length)
        return false;
    m_Position = target;
    return true;
}

long CMemoryStream::Tell()
{
    return static_cast<long>(m_Position);
}

long CMemoryStream::GetLength()
{
    return static_cast<long>(m_Length);
}

} // namespace Tarnwell3D
