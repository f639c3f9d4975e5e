// CLogThrottle: keeps what a remote party can make the server write to its log within bounds.
// Lines are keyed by the party's address: the first few of an address in each window are written,
// the rest are only counted, and once the window has ended one summary line says how many were
// left out. Every line an outsider can trigger (refused paths, failed logins, refused connections,
// malformed messages) goes through the one process-wide throttle, Remote(). Any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Engine/LogType.h"

namespace Tarnwell3D
{

class CLogThrottle
{
public:
    static constexpr unsigned kDefaultFreeLines = 5;
    static constexpr uint64_t kDefaultWindowMs = 60000;
    // Past this many addresses in one window, new addresses share one budget: a spoofed-address
    // flood can neither grow the table without end nor write a line per address.
    static constexpr size_t kMaxAddresses = 4096;
    using Clock = uint64_t (*)();

    // Clock: milliseconds, monotonic (OS::GetTicks when null).
    explicit CLogThrottle(unsigned FreeLines = kDefaultFreeLines, uint64_t WindowMs = kDefaultWindowMs,
                          Clock pClock = nullptr);
    CLogThrottle(const CLogThrottle&) = delete;
    CLogThrottle& operator=(const CLogThrottle&) = delete;

    // Writes the formatted line at Type when the address has lines left in its window; otherwise
    // counts it. Ended windows are summarised first. Returns whether the line was written.
    bool Log(const char* pszAddress, eLogType Type, const char* pszFormat, ...) __attribute__((format(printf, 4, 5)));
    // Writes the summary of every window that has ended and forgets those addresses.
    void Flush();
    // Forgets every address without a summary: a server starting afresh in the same process.
    void Clear();

    // The throttle shared by every line a remote party can trigger.
    static CLogThrottle& Remote();

private:
    struct tWindow
    {
        uint64_t m_StartMs = 0;
        unsigned m_Written = 0;
        uint64_t m_Suppressed = 0;
    };

    // REQUIRES: m_Mutex held.
    void FlushLocked(uint64_t NowMs);

    const unsigned m_FreeLines;
    const uint64_t m_WindowMs;
    const Clock m_pClock;
    std::mutex m_Mutex; // guards everything below
    std::unordered_map<std::string, tWindow> m_Windows;
    uint64_t m_LastFlushMs = 0;
};

} // namespace Tarnwell3D
