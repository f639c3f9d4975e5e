// A growable byte buffer with a read/write position: the payload of a script `blob`. Writing past
// the end grows it; its size never exceeds kMaxBlobSize, so a script cannot exhaust memory with one
// call. Owned by the blob instance that wraps it; used on the VM's thread only.
#pragma once

#include "Squirrel/stdlib/Stream.h"

constexpr size_t kMaxBlobSize = size_t(256) << 20;

class CSqBlob : public CSqStream
{
public:
    CSqBlob() = default;
    ~CSqBlob() override;
    CSqBlob(const CSqBlob&) = delete;
    CSqBlob& operator=(const CSqBlob&) = delete;

    // Sets the size; new bytes are zero. The position moves back to the end if it lay beyond it.
    // False (nothing changed) when size exceeds kMaxBlobSize or memory runs out.
    bool Resize(size_t size);
    // Replaces the contents with a copy of other's (position 0). False as for Resize.
    bool CopyFrom(const CSqBlob& other);

    unsigned char* GetData() { return m_Data; }
    const unsigned char* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

    // Reverses the byte order of each whole group of width bytes (2 or 4); a tail shorter than
    // width is left alone.
    void SwapGroups(size_t width);

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* data, size_t size) override;
    bool Flush() override { return true; }
    int64_t Tell() override { return int64_t(m_Position); }
    int64_t GetLength() override { return int64_t(m_Size); }
    bool Seek(int64_t offset, int origin) override;
    bool IsAtEnd() override { return m_Position >= m_Size; }
    CSqBlob* AsBlob() override { return this; }

private:
    bool Reserve(size_t capacity);

    unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    size_t m_Position = 0;
};
