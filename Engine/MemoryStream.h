// CMemoryStream: a fixed window on memory the stream does not allocate. An optional owner
// (referenced for the stream's life) keeps the memory alive; otherwise the memory must outlive
// the stream. It never grows: a write that does not fit whole is refused.
#pragma once

#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CMemoryStream : public Stream
{
public:
    CMemoryStream(void* data, size_t length, bool read, bool write);
    // Read-only window on constant bytes.
    CMemoryStream(const void* data, size_t length);
    // As the first form, with an owner that keeps the memory alive (may be null).
    CMemoryStream(CBaseObject* owner, void* data, size_t length, bool read, bool write);

    size_t Read(void* dst, size_t n) override;
    size_t Write(const void* src, size_t n) override;
    // Refuses positions below 0 or beyond the length.
    bool Seek(long offset, int origin) override;
    long Tell() override;
    long GetLength() override;

    void* GetData() const { return m_pData; }

private:
    Strong<CBaseObject> m_pOwner;
    unsigned char* m_pData;
    size_t m_Length;
    size_t m_Position = 0;
    unsigned m_Flags;
};

} // namespace Tarnwell3D
