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

// For a steady cadence: true when the deadline has come; it then moves on by one interval from
// where it was, not from now, so passes that run a little late do not drift. A deadline more
// than an interval behind (a long pass) starts over from now rather than catching up in a burst.
// An interval of 0 makes every later millisecond due.
inline bool TakePacedDeadline(uint64_t& NextTime, uint64_t Now, uint32_t Interval)
{
    if (Now < NextTime)
        return false;
    if (Interval == 0 || Now - NextTime >= Interval)
        NextTime = Now + (Interval == 0 ? 1 : Interval);
    else
        NextTime += Interval;
    return true;
}
