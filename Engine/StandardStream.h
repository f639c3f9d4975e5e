// CStandardStream: a C library file (FILE*), owned and closed when the stream is destroyed.
// Buffered by the C library; Flush hands the buffer to the system.
#pragma once

#include <cstdio>

#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CStandardStream : public Stream
{
public:
    // Takes ownership of the file (not null).
    explicit CStandardStream(FILE* file);
    ~CStandardStream() override;

    // Opens the file with fopen; returns a new stream carrying its first reference (adopt it), or
    // null when the file cannot be opened.
    static CStandardStream* Open(const char* path, const char* mode);

    size_t Read(void* dst, size_t n) override;
    size_t Write(const void* src, size_t n) override;
    bool Seek(long offset, int origin) override;
    long Tell() override;
    bool SetModifiedTime(long time) override;
    bool Flush() override;

    FILE* GetFile() const { return m_pFile; }

private:
    FILE* m_pFile;
};

} // namespace Tarnwell3D
