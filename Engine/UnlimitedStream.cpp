// A growable memory stream that keeps small contents inside the object.
#include "Engine/UnlimitedStream.h"

#include <cstdlib>
#include <cstring>

namespace Tarnwell3D
{

// The stream starts on the inner buffer, and m_pData == m_Inner is how every other method tells
// inner storage from heap storage.
CUnlimitedStream::CUnlimitedStream() : m_pData(m_Inner) {}

CUnlimitedStream::~CUnlimitedStream()
{
    Clear();
}

bool CUnlimitedStream::Fit(size_t end)
{
    if (end <= m_Capacity)
        return true;
    // Capacity doubles from its current value until it covers end: from 256 with end 700, it goes
    // to 512 and then 1024.
    size_t capacity = m_Capacity;
    while (capacity < end)
    {
        // Checking before each doubling keeps capacity from wrapping, so a huge end is refused
        // instead of looping or shrinking.
        if (capacity > SIZE_MAX / 2)
            return false;
        capacity *= 2;
    }
    unsigned char* data;
    // The inner buffer cannot be passed to realloc, so the first move to the heap copies the
    // content into a fresh block.
    if (m_pData == m_Inner)
    {
        data = static_cast<unsigned char*>(malloc(capacity));
        if (data)
            memcpy(data, m_Inner, m_Length);
    }
    else
    {
        data = static_cast<unsigned char*>(realloc(m_pData, capacity));
    }
    if (!data)
        return false;
    m_pData = data;
    m_Capacity = capacity;
    return true;
}

size_t CUnlimitedStream::Write(const void* src, size_t n)
{
    // The check stops m_Position + n from wrapping before Fit sees it, and zero-length writes
    // return 0 without touching the storage.
    if (n == 0 || n > SIZE_MAX - m_Position || !Fit(m_Position + n))
        return 0;
    memcpy(m_pData + m_Position, src, n);
    m_Position += n;
    if (m_Position > m_Length)
        m_Length = m_Position;
    return n;
}

size_t CUnlimitedStream::Read(void* dst, size_t n)
{
    if (m_Position >= m_Length)
        return 0;
    size_t available = m_Length - m_Position;
    if (n > available)
        n = available;
    memcpy(dst, m_pData + m_Position, n);
    m_Position += n;
    return n;
}

bool CUnlimitedStream::Seek(long offset, int origin)
{
    size_t target;
    if (!ResolveSeek(offset, origin, m_Position, m_Length, &target))
        return false;
    // Seeking past the length grows the storage and the length, so a later Read returns the
    // zero-filled gap.
    if (target > m_Length)
    {
        if (!Fit(target))
            return false;
        memset(m_pData + m_Length, 0, target - m_Length); // the gap reads as zeros
        m_Length = target;
    }
    m_Position = target;
    return true;
}

long CUnlimitedStream::Tell()
{
    return static_cast<long>(m_Position);
}

long CUnlimitedStream::GetLength()
{
    return static_cast<long>(m_Length);
}

bool CUnlimitedStream::WriteTo(Stream* target, size_t offset, size_t length) const
{
    if (offset > m_Length || length > m_Length - offset)
        return false;
    return length == 0 || target->Write(m_pData + offset, length) == length;
}

bool CUnlimitedStream::Reserve(size_t size)
{
    return Fit(size);
}

void CUnlimitedStream::Reset()
{
    m_Length = 0;
    m_Position = 0;
}

void CUnlimitedStream::Clear()
{
    if (m_pData != m_Inner)
        free(m_pData);
    m_pData = m_Inner;
    m_Capacity = INNER_SIZE;
    Reset();
}

void* CUnlimitedStream::ClaimData(size_t* length)
{
    void* block;
    if (m_pData != m_Inner)
    {
        block = m_pData;
        // Pointing m_pData back at the inner buffer before Clear keeps Clear from freeing the
        // block that is returned.
        m_pData = m_Inner; // the block now belongs to the caller
    }
    else
    {
        // Inner content is copied to the heap, and at least one byte is requested so an empty
        // stream still yields a non-null block.
        block = malloc(m_Length > 0 ? m_Length : 1);
        if (!block)
            return nullptr;
        memcpy(block, m_Inner, m_Length);
    }
    *length = m_Length;
    Clear();
    return block;
}

} // namespace Tarnwell3D
