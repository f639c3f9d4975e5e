// The blob's byte buffer: reads, writes, seeking and growth within the size limit.
#include "Squirrel/stdlib/Blob.h"

#include "Squirrel/SqMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

CSqBlob::~CSqBlob()
{
    SqFree(m_Data);
}

bool CSqBlob::Reserve(size_t capacity)
{
    if (m_Data && capacity <= m_Capacity)
        return true; // an empty blob still owns a buffer, so its payload pointer is never null
    if (capacity > kMaxBlobSize)
        return false;
    // Grow geometrically so that byte-by-byte writes stay linear.
    size_t target = std::max(capacity, std::min(kMaxBlobSize, m_Capacity * 2));
    void* grown = SqRealloc(m_Data, std::max<size_t>(target, 1)); // counted against the VM's limit
    if (!grown)
        return false;
    m_Data = static_cast<unsigned char*>(grown);
    m_Capacity = target;
    return true;
}

bool CSqBlob::Resize(size_t size)
{
    if (!Reserve(size))
        return false;
    if (size > m_Size)
        std::memset(m_Data + m_Size, 0, size - m_Size);
    m_Size = size;
    m_Position = std::min(m_Position, m_Size);
    return true;
}

bool CSqBlob::CopyFrom(const CSqBlob& other)
{
    if (!Reserve(other.m_Size))
        return false;
    if (other.m_Size)
        std::memcpy(m_Data, other.m_Data, other.m_Size);
    m_Size = other.m_Size;
    m_Position = 0;
    return true;
}

void CSqBlob::SwapGroups(size_t width)
{
    for (size_t at = 0; at + width <= m_Size; at += width)
        std::reverse(m_Data + at, m_Data + at + width);
}

size_t CSqBlob::Read(void* buffer, size_t size)
{
    const size_t count = std::min(size, m_Size - m_Position);
    if (count)
        std::memcpy(buffer, m_Data + m_Position, count);
    m_Position += count;
    return count;
}

size_t CSqBlob::Write(const void* data, size_t size)
{
    if (size > kMaxBlobSize - m_Position)
        return 0;
    // The source may be this blob's own bytes (b.writeblob(b)), which growing can move.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const std::less_equal<const unsigned char*> notAfter;
    const bool own = m_Data && notAfter(m_Data, bytes) && notAfter(bytes, m_Data + m_Size);
    const size_t ownOffset = own ? size_t(bytes - m_Data) : 0;
    const size_t end = m_Position + size;
    if (end > m_Size && !Resize(end))
        return 0;
    if (own)
        bytes = m_Data + ownOffset;
    if (size)
        std::memmove(m_Data + m_Position, bytes, size);
    m_Position = end;
    return size;
}

bool CSqBlob::Seek(int64_t offset, int origin)
{
    int64_t base = 0;
    switch (origin)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = int64_t(m_Position);
        break;
    case SEEK_END:
        base = int64_t(m_Size);
        break;
    default:
        return false;
    }
    // Both operands are far from overflow: the base is at most kMaxBlobSize.
    if (offset < -base || offset > int64_t(m_Size) - base)
        return false;
    m_Position = size_t(base + offset);
    return true;
}
