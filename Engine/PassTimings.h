// CPassTimings: how long each main-loop pass takes and where the time goes (network, scripts,
// streaming, sync, the rest). The loop calls Begin, then Mark after each stretch of work with the
// phase that stretch belonged to, then End; once a second the monitor takes the summary of the
// passes since the last one (count, median, 99th percentile, slowest, time per phase). A few clock
// reads per pass, no allocation once the buffer has grown. Main thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace Tarnwell3D
{

enum ePassPhase
{
    PASS_NETWORK,
    PASS_SCRIPTS,
    PASS_STREAMING,
    PASS_SYNC,
    PASS_OTHER,
    PASS_PHASE_COUNT,
};

// The phase's name in metrics and tables: "network", "scripts", "streaming", "sync", "other".
const char* GetPassPhaseName(ePassPhase Phase);

class CPassTimings
{
public:
    using Clock = std::chrono::steady_clock;
    // A period's percentiles come from at most this many passes (a second holds about 200).
    static constexpr size_t kMaxPeriodPasses = 65536;

    struct tSummary
    {
        uint32_t m_Passes = 0;
        double m_P50Ms = 0.0;
        double m_P99Ms = 0.0;
        double m_MaxMs = 0.0;
        std::array<double, PASS_PHASE_COUNT> m_PhaseMs{}; // summed over the passes
    };

    void Begin() { Begin(Clock::now()); }
    void Mark(ePassPhase Phase) { Mark(Phase, Clock::now()); }
    void End() { End(Clock::now()); }
    // The same with the time given (tests).
    void Begin(Clock::time_point Now);
    void Mark(ePassPhase Phase, Clock::time_point Now);
    void End(Clock::time_point Now);

    // The passes ended since the last call; starts a new period.
    tSummary TakeSummary();

    // Totals since start-up, for counters.
    uint64_t GetTotalPasses() const { return m_TotalPasses; }
    double GetTotalSeconds() const { return m_TotalSeconds; }
    double GetTotalPhaseSeconds(ePassPhase Phase) const { return m_TotalPhaseSeconds[Phase]; }

private:
    Clock::time_point m_PassStart;
    Clock::time_point m_LastMark;
    std::vector<double> m_PassMs;                     // this period's pass durations
    std::array<double, PASS_PHASE_COUNT> m_PhaseMs{}; // this period
    uint64_t m_TotalPasses = 0;
    double m_TotalSeconds = 0.0;
    std::array<double, PASS_PHASE_COUNT> m_TotalPhaseSeconds{};
};

// Begin on construction, Mark at each phase, End on destruction (also on an early return).
class CPassScope
{
public:
    explicit CPassScope(CPassTimings& Timings) : m_Timings(Timings) { m_Timings.Begin(); }
    ~CPassScope() { m_Timings.End(); }
    CPassScope(const CPassScope&) = delete;
    CPassScope& operator=(const CPassScope&) = delete;
    void Mark(ePassPhase Phase) { m_Timings.Mark(Phase); }

private:
    CPassTimings& m_Timings;
};

} // namespace Tarnwell3D
