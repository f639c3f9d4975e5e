// A stream over a C library file.
#include "Engine/StandardStream.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Tarnwell3D
{

CStandardStream::CStandardStream(FILE* file) : m_pFile(file) {}

CStandardStream::~CStandardStream()
{
    // Closing here is what owning the file means: the destructor runs when the last reference
    // goes, and fclose also writes out whatever the C library still buffers.
    fclose(m_pFile);
}

CStandardStream* CStandardStream::Open(const char* path, const char* mode)
{
    FILE* file = fopen(path, mode);
    if (!file)
        return nullptr;
    return new CStandardStream(file);
}

size_t CStandardStream::Read(void* dst, size_t n)
{
    // An element size of 1 makes fread return a byte count, so a short read at end of file reports
    // exactly the bytes delivered.
    return fread(dst, 1, n, m_pFile);
}

size_t CStandardStream::Write(const void* src, size_t n)
{
    return fwrite(src, 1, n, m_pFile);
}

bool CStandardStream::Seek(long offset, int origin)
{
    return fseek(m_pFile, offset, origin) == 0;
}

long CStandardStream::Tell()
{
    return ftell(m_pFile);
}

bool CStandardStream::Flush()
{
    return fflush(m_pFile) == 0;
}

bool CStandardStream::SetModifiedTime(long time)
{
    fflush(m_pFile); // buffered bytes written later would stamp the file again
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is; only the second entry, the modification time, is
    // set, in whole seconds.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time;
    times[1].tv_nsec = 0;
    return futimens(fileno(m_pFile), times) == 0;
}

} // namespace Tarnwell3D
