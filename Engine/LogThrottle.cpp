// CLogThrottle: per-address windows of log lines, with one summary line per window that overflowed.
#include "Engine/LogThrottle.h"

#include <cstdarg>

#include "Engine/Context.h"
#include "Engine/OS.h"

namespace Tarnwell3D
{

namespace
{
// The key shared by the addresses that found the table full.
const char kOtherAddresses[] = "other addresses";
} // namespace

CLogThrottle::CLogThrottle(unsigned FreeLines, uint64_t WindowMs, Clock pClock)
    : m_FreeLines(FreeLines), m_WindowMs(WindowMs), m_pClock(pClock != nullptr ? pClock : OS::GetTicks)
{
}

CLogThrottle& CLogThrottle::Remote()
{
    // Built on the first call with the default budget, 5 lines per 60000 ms, and kept for the life
    // of the process.
    static CLogThrottle s_Remote;
    return s_Remote;
}

bool CLogThrottle::Log(const char* pszAddress, eLogType Type, const char* pszFormat, ...)
{
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        // The clock is read under the lock. A reading earlier than the last flush also forces a
        // flush, so a clock that went back cannot hold summaries off.
        const uint64_t Now = m_pClock();
        // Summaries are due at most once a second: a flood does not scan the table per line.
        if (Now - m_LastFlushMs >= 1000 || Now < m_LastFlushMs)
            FlushLocked(Now);
        // A null address becomes the empty key, so all such lines share one window.
        std::string Key = pszAddress != nullptr ? pszAddress : "";
        // Addresses already in the table keep their own window; only unseen ones fall into the
        // shared key.
        if (m_Windows.size() >= kMaxAddresses && m_Windows.count(Key) == 0)
            Key = kOtherAddresses;
        auto Inserted = m_Windows.emplace(Key, tWindow());
        tWindow& Window = Inserted.first->second;
        // emplace leaves an existing window untouched; a new one starts at its first line.
        if (Inserted.second)
            Window.m_StartMs = Now;
        if (Window.m_Written >= m_FreeLines)
        {
            ++Window.m_Suppressed;
            return false;
        }
        ++Window.m_Written;
    }
    // The lock is already released here, so the log call runs without holding m_Mutex.
    va_list Arguments;
    va_start(Arguments, pszFormat);
    Context::LogMessageV(Type, pszFormat, Arguments);
    va_end(Arguments);
    return true;
}

void CLogThrottle::Flush()
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    FlushLocked(m_pClock());
}

void CLogThrottle::Clear()
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    m_Windows.clear();
}

void CLogThrottle::FlushLocked(uint64_t NowMs)
{
    m_LastFlushMs = NowMs;
    for (auto It = m_Windows.begin(); It != m_Windows.end();)
    {
        const tWindow& Window = It->second;
        // Start 1000 and a window of 60000 make the window end at 61000.
        if (NowMs - Window.m_StartMs < m_WindowMs)
        {
            ++It;
            continue;
        }
        if (Window.m_Suppressed > 0)
        {
            // The seconds are whole: a 1500 ms window reports 1.
            Context::LogWarn("%llu more log lines about %s were left out in the last %llu seconds",
                             static_cast<unsigned long long>(Window.m_Suppressed), It->first.c_str(),
                             static_cast<unsigned long long>(m_WindowMs / 1000));
        }
        // The address starts a new window with its next line.
        It = m_Windows.erase(It);
    }
}

} // namespace Tarnwell3D
