// ParseByteRange: "bytes=FIRST-LAST", "bytes=FIRST-" and "bytes=-SUFFIX", clamped to the file.
// CivetWeb's own parsing read the numbers into signed 64-bit values and answered 206 with a
// negative length for a range past the end; every number here saturates instead.
#include "Network/HttpRange.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace
{
void SkipSpaces(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
}

// Reads one or more digits; a value too large for 64 bits reads as UINT64_MAX.
bool ReadNumber(const char*& p, uint64_t& Value)
{
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    Value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        const uint64_t Digit = static_cast<uint64_t>(*p - '0');
        Value = Value > (UINT64_MAX - Digit) / 10 ? UINT64_MAX : Value * 10 + Digit;
    }
    return true;
}
} // namespace

eRangeResult ParseByteRange(const char* pszHeader, uint64_t Size, tByteRange& Range)
{
    Range = tByteRange();
    if (pszHeader == nullptr)
        return eRangeResult::WHOLE;
    const char* p = pszHeader;
    SkipSpaces(p);
    if (strncasecmp(p, "bytes", 5) != 0)
        return eRangeResult::WHOLE;
    p += 5;
    SkipSpaces(p);
    if (*p++ != '=')
        return eRangeResult::WHOLE;
    SkipSpaces(p);
    if (strchr(p, ',') != nullptr)
        return eRangeResult::WHOLE; // several ranges: the whole file is a valid answer to them

    uint64_t First = 0;
    uint64_t Last = UINT64_MAX;
    if (*p == '-')
    {
        ++p;
        uint64_t Suffix = 0;
        if (!ReadNumber(p, Suffix))
            return eRangeResult::WHOLE;
        SkipSpaces(p);
        if (*p != '\0')
            return eRangeResult::WHOLE;
        if (Suffix == 0 || Size == 0)
            return eRangeResult::UNSATISFIABLE;
        First = Suffix >= Size ? 0 : Size - Suffix;
    }
    else
    {
        if (!ReadNumber(p, First) || *p++ != '-')
            return eRangeResult::WHOLE;
        SkipSpaces(p);
        if (*p != '\0' && !ReadNumber(p, Last))
            return eRangeResult::WHOLE;
        SkipSpaces(p);
        if (*p != '\0' || Last < First)
            return eRangeResult::WHOLE;
        if (First >= Size)
            return eRangeResult::UNSATISFIABLE;
    }
    if (Last >= Size)
        Last = Size - 1;
    Range.m_First = First;
    Range.m_Length = Last - First + 1;
    return eRangeResult::PARTIAL;
}
