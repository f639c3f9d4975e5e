// The byte stream behind the blob and file classes of the standard library. The script methods
// shared by both (readn, writen, readblob, writeblob, seek, tell, len, eos, flush) work on this
// interface. A stream belongs to the script instance that wraps it and to the VM's thread.
#pragma once

#include <cstddef>
#include <cstdint>

class CSqBlob;
class CSqFile;

class CSqStream
{
public:
    virtual ~CSqStream() = default;

    // Both return the number of bytes moved, fewer than size at the end of the data or on error.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual size_t Write(const void* data, size_t size) = 0;
    virtual bool Flush() = 0;
    virtual int64_t Tell() = 0;      // -1 on error
    virtual int64_t GetLength() = 0; // -1 on error
    // origin is SEEK_SET, SEEK_CUR or SEEK_END; false when the target lies outside the stream.
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual bool IsAtEnd() = 0;
    // False once the stream can no longer be used (a closed file).
    virtual bool IsOpen() const { return true; }

    virtual CSqBlob* AsBlob() { return nullptr; }
    virtual CSqFile* AsFile() { return nullptr; }
};
