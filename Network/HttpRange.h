// The Range header of an HTTP request (one byte range; RFC 7233) checked against the size of the
// file asked for. Pure functions; any thread.
#pragma once

#include <cstdint>

struct tByteRange
{
    uint64_t m_First = 0;
    uint64_t m_Length = 0;
};

enum class eRangeResult
{
    WHOLE,         // no header, another unit, several ranges or bad syntax: the whole file, 200
    PARTIAL,       // one satisfiable range, clamped to the file: 206 with Range set
    UNSATISFIABLE, // the range starts past the end (or asks for nothing): 416 "bytes */SIZE"
};

// Header: the field's value, or null when the request has none. Numbers of any length are read
// without overflow: a start past every file size is simply past the end.
eRangeResult ParseByteRange(const char* pszHeader, uint64_t Size, tByteRange& Range);
