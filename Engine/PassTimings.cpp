// CPassTimings: the main-loop pass split into phases, and the per-second percentiles of its length.
#include "Engine/PassTimings.h"

#include <algorithm>

namespace Tarnwell3D
{

namespace
{
double Milliseconds(CPassTimings::Clock::duration Duration)
{
    return std::chrono::duration<double, std::milli>(Duration).count();
}

// The value below which the given fraction of the sorted values lie (nearest rank).
double Percentile(const std::vector<double>& Sorted, double Fraction)
{
    if (Sorted.empty())
        return 0.0;
    const size_t Rank = static_cast<size_t>(Fraction * static_cast<double>(Sorted.size() - 1) + 0.5);
    return Sorted[std::min(Rank, Sorted.size() - 1)];
}
} // namespace

const char* GetPassPhaseName(ePassPhase Phase)
{
    static const char* const kNames[PASS_PHASE_COUNT] = {"network", "scripts", "streaming", "sync", "other"};
    return Phase >= 0 && Phase < PASS_PHASE_COUNT ? kNames[Phase] : "other";
}

void CPassTimings::Begin(Clock::time_point Now)
{
    m_PassStart = Now;
    m_LastMark = Now;
}

void CPassTimings::Mark(ePassPhase Phase, Clock::time_point Now)
{
    const double Ms = Milliseconds(Now - m_LastMark);
    m_PhaseMs[Phase] += Ms;
    m_TotalPhaseSeconds[Phase] += Ms / 1000.0;
    m_LastMark = Now;
}

void CPassTimings::End(Clock::time_point Now)
{
    Mark(PASS_OTHER, Now); // whatever ran after the last mark
    const double Ms = Milliseconds(Now - m_PassStart);
    if (m_PassMs.size() < kMaxPeriodPasses) // a loop that nobody summarises (tests) stays bounded
        m_PassMs.push_back(Ms);
    ++m_TotalPasses;
    m_TotalSeconds += Ms / 1000.0;
}

CPassTimings::tSummary CPassTimings::TakeSummary()
{
    tSummary Summary;
    Summary.m_Passes = static_cast<uint32_t>(m_PassMs.size());
    std::sort(m_PassMs.begin(), m_PassMs.end());
    Summary.m_P50Ms = Percentile(m_PassMs, 0.50);
    Summary.m_P99Ms = Percentile(m_PassMs, 0.99);
    Summary.m_MaxMs = m_PassMs.empty() ? 0.0 : m_PassMs.back();
    Summary.m_PhaseMs = m_PhaseMs;
    m_PassMs.clear(); // keeps its capacity
    m_PhaseMs.fill(0.0);
    return Summary;
}

} // namespace Tarnwell3D
