// Millisecond deadlines of the main loop (streaming, interval sync). Times are 64-bit milliseconds
// since start-up, so a deadline never wraps however long the server runs. Main thread only.
#pragma once

#include <cstdint>

// True when the deadline lies before now; it then moves to now + interval. An interval of 0 makes
// every later millisecond due.
inline bool TakeDeadline(uint64_t& NextTime, uint64_t Now, uint32_t Interval)
{
    if (NextTime >= Now)
        return false;
    NextTime = Now + Interval;
    return true;
}
