// TimeManager: the fixed-step frame timer of the main loop. Each Process() measures the time since the
// previous one on a monotonic counter, clamps and scales it, and says how many whole 1/60 s steps to run.
// Owned by the server and used only on the main thread. The counter is injectable so tests need no clock.
#pragma once

#include <cstdint>
#include <functional>

namespace Tarnwell3D
{

// One frame's timing, handed to the per-frame processing by const pointer.
struct FrameTimeInfo
{
    uint32_t m_uiNumSteps; // whole steps to run this frame
    double m_fTimeStep;    // the length of one step, seconds
    double m_fFrameTime;   // the length of this frame after clamping and scaling, seconds

    double GetTimeStep() const { return m_fTimeStep; }
};

class TimeManager
{
public:
    using CounterFunction = std::function<uint64_t()>;

    // Reads the OS performance counter.
    TimeManager();
    // Reads `counter`, which ticks `frequency` times per second and never goes backwards.
    TimeManager(uint64_t frequency, CounterFunction counter);

    // Starts afresh from now: nothing accumulated, the previous reading taken now.
    void Initialise();

    // Measures the frame since the previous call (or Initialise) and fills the frame information.
    void Process();

    const FrameTimeInfo& GetFrameTimeInfo() const { return m_FrameTimeInfo; }
    double GetTimeStep() const { return m_FrameTimeInfo.m_fTimeStep; }

private:
    struct CClock
    {
        uint64_t m_ullFrequency;     // ticks per second
        uint64_t m_ullPreviousTicks; // the reading at the previous Process()
        CounterFunction m_Counter;
    };

    double m_fAccumulator; // time not yet consumed by whole steps, seconds
    CClock m_Clock;
    FrameTimeInfo m_FrameTimeInfo;
    double m_fMaxFrameTime; // the longest frame accepted, seconds
    double m_fTimeScale;
};

} // namespace Tarnwell3D
