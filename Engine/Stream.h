// Stream: the abstract, reference-counted byte stream through which all engine input and output
// goes (packets, files, archive members, the log). Streams are not synchronised: one thread uses
// a stream at a time, but a reference may be handed between threads.
#pragma once

#include <cstddef>
#include <cstdio>

#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class Stream : public CBaseObject
{
public:
    // Returns the bytes actually read: fewer at the end, 0 at the end or on failure.
    virtual size_t Read(void* dst, size_t n) = 0;
    // Returns the bytes actually written.
    virtual size_t Write(const void* src, size_t n) = 0;
    // origin: SEEK_SET (0), SEEK_CUR (1) or SEEK_END (2). False (position
    // unchanged) for another origin or a position the stream cannot take.
    virtual bool Seek(long offset, int origin) = 0;
    virtual long Tell() = 0;
    // Total length; the default seeks to the end and back.
    virtual long GetLength();
    // Sets the modification time (seconds since the epoch) where the kind supports it; the
    // default does nothing and returns false.
    virtual bool SetModifiedTime(long time);
    // Hands what the stream buffers to the system, so that it survives the process; the default
    // (a stream without a buffer of its own) does nothing and returns true.
    virtual bool Flush();

    bool Rewind() { return Seek(0, SEEK_SET); }
    // Bytes between the position and the end; 0 when the position is at or beyond the end.
    // Readers compare length prefixes from outside with this before allocating.
    size_t GetRemaining();

protected:
    // The position a seek asks for, from the current position and the length. False for an
    // unknown origin, a negative result or one that does not fit in a long.
    static bool ResolveSeek(long offset, int origin, size_t position, size_t length, size_t* target);
};

} // namespace Tarnwell3D
