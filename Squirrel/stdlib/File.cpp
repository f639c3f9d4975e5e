// The file stream over stdio: opening, reading, writing and closing what it owns.
#include "Squirrel/stdlib/File.h"

#include <cstring>

bool CSqFile::IsValidMode(const char* mode)
{
    // The first character must be r, w or a; a null or empty mode is rejected.
    if (!mode || !mode[0] || !std::strchr("rwa", mode[0]))
        return false;
    const char* rest = mode + 1;
    // For example "rb+" and "a" pass, while "rt" or "r++" fail.
    return !*rest || !std::strcmp(rest, "+") || !std::strcmp(rest, "b") || !std::strcmp(rest, "+b") ||
           !std::strcmp(rest, "b+");
}

void CSqFile::Close()
{
    // An owned FILE is closed; a borrowed one is only flushed.
    if (m_File && m_Owns)
        std::fclose(m_File);
    else if (m_File)
        std::fflush(m_File);
    // Clearing the handle makes a second Close, or the destructor after Close, do nothing.
    m_File = nullptr;
}

size_t CSqFile::Read(void* buffer, size_t size)
{
    return m_File ? std::fread(buffer, 1, size, m_File) : 0;
}

size_t CSqFile::Write(const void* data, size_t size)
{
    return m_File ? std::fwrite(data, 1, size, m_File) : 0;
}

bool CSqFile::Flush()
{
    return m_File && std::fflush(m_File) == 0;
}

int64_t CSqFile::Tell()
{
    return m_File ? int64_t(ftello(m_File)) : -1;
}

int64_t CSqFile::GetLength()
{
    if (!m_File)
        return -1;
    // The length is found by seeking to the end and back; the old position is restored before
    // returning.
    const off_t here = ftello(m_File);
    if (here < 0 || fseeko(m_File, 0, SEEK_END) != 0)
        return -1;
    const off_t length = ftello(m_File);
    fseeko(m_File, here, SEEK_SET);
    return int64_t(length);
}

bool CSqFile::Seek(int64_t offset, int origin)
{
    return m_File && fseeko(m_File, off_t(offset), origin) == 0;
}

bool CSqFile::IsAtEnd()
{
    // A closed stream counts as at end. feof turns true only after a read has hit the end.
    return !m_File || std::feof(m_File) != 0;
}
