// A stdio file as a standard-library stream: the payload of a script `file` object. It closes the
// FILE it owns when closed or destroyed; one it borrows (stdin, stdout, stderr) is only flushed.
// Owned by the file instance that wraps it; used on the VM's thread only.
#pragma once

#include "Squirrel/stdlib/Stream.h"

#include <cstdio>

class CSqFile : public CSqStream
{
public:
    // file may be null (a stream that is already closed); owns: close it with this object.
    CSqFile(FILE* file, bool owns) : m_File(file), m_Owns(owns) {}
    ~CSqFile() override { Close(); }
    CSqFile(const CSqFile&) = delete;
    CSqFile& operator=(const CSqFile&) = delete;

    // True when mode is one fopen accepts: r, w or a, then optionally '+' and 'b' in either order.
    static bool IsValidMode(const char* mode);

    void Close();
    FILE* GetHandle() const { return m_File; }

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* data, size_t size) override;
    bool Flush() override;
    int64_t Tell() override;
    int64_t GetLength() override;
    bool Seek(int64_t offset, int origin) override;
    bool IsAtEnd() override;
    bool IsOpen() const override { return m_File != nullptr; }
    CSqFile* AsFile() override { return this; }

private:
    FILE* m_File;
    bool m_Owns;
};
