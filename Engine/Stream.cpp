// The default operations shared by every stream kind.
#include "Engine/Stream.h"

#include <climits>

namespace Tarnwell3D
{

long Stream::GetLength()
{
    // Saves the position so that the probe at the end can be undone; a stream that cannot seek to
    // its end reports -1.
    long position = Tell();
    if (!Seek(0, SEEK_END))
        return -1;
    long length = Tell();
    // Restoring the saved position means readers can measure the length mid-stream without losing
    // their place.
    Seek(position, SEEK_SET);
    return length;
}

bool Stream::SetModifiedTime(long)
{
    return false;
}

bool Stream::Flush()
{
    return true;
}

size_t Stream::GetRemaining()
{
    long length = GetLength();
    long position = Tell();
    // A failed Tell (-1), or a length at or behind the position, gives 0: length 100 with position
    // 120 yields 0, never a wrapped size_t.
    if (position < 0 || length <= position)
        return 0;
    return static_cast<size_t>(length - position);
}

bool Stream::ResolveSeek(long offset, int origin, size_t position, size_t length, size_t* target)
{
    size_t base;
    switch (origin)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = position;
        break;
    case SEEK_END:
        base = length;
        break;
    default:
        return false;
    }
    long result;
    // A base above LONG_MAX cannot become a long; SEEK_CUR with position 10 and offset -20 gives
    // -10 and is refused.
    if (base > static_cast<size_t>(LONG_MAX) || __builtin_add_overflow(static_cast<long>(base), offset, &result) ||
        result < 0)
        return false;
    *target = static_cast<size_t>(result);
    return true;
}

} // namespace Tarnwell3D
