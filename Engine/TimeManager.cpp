// The main loop's fixed-step frame timer, with an injectable counter so tests need no clock.
#include "Engine/TimeManager.h"

#include "Engine/OS.h"

#include <cmath>
#include <utility>

namespace Tarnwell3D
{

// The default constructor delegates to the injectable one, so the OS counter and its frequency go
// through the same path that tests use.
TimeManager::TimeManager() : TimeManager(OS::GetPerformanceFrequency(), &OS::GetPerformanceCounter) {}

TimeManager::TimeManager(uint64_t frequency, CounterFunction counter)
    : m_fAccumulator(0.0), m_Clock{frequency, 0, std::move(counter)}, m_FrameTimeInfo{0, 1.0 / 60.0, 0.0},
      m_fMaxFrameTime(0.0625), m_fTimeScale(1.0)
{
    Initialise();
}

void TimeManager::Initialise()
{
    m_fAccumulator = 0.0;
    m_Clock.m_ullPreviousTicks = m_Clock.m_Counter();
    m_FrameTimeInfo.m_uiNumSteps = 0;
    m_FrameTimeInfo.m_fFrameTime = 0.0;
}

void TimeManager::Process()
{
    uint64_t now = m_Clock.m_Counter();
    // A reading that is not above the previous one counts as zero ticks, so a counter that stalls
    // never produces a negative frame.
    uint64_t elapsed = now > m_Clock.m_ullPreviousTicks ? now - m_Clock.m_ullPreviousTicks : 0;
    m_Clock.m_ullPreviousTicks = now;

    double frameTime = m_Clock.m_ullFrequency != 0 ? double(elapsed) / double(m_Clock.m_ullFrequency) : 0.0;
    // The clamp comes before scaling: a one-second stall counts as 0.0625 s, which at a 1/60 s
    // step gives 3 steps and carries about 0.0125 s.
    if (frameTime > m_fMaxFrameTime)
        frameTime = m_fMaxFrameTime;
    frameTime *= m_fTimeScale;
    m_FrameTimeInfo.m_fFrameTime = frameTime;

    m_fAccumulator += frameTime;
    // Example: 0.02 s accumulated gives floor(1.2) = 1 step, and the remaining 0.0033 s is carried
    // into the next Process().
    double steps = std::floor(m_fAccumulator / m_FrameTimeInfo.m_fTimeStep);
    m_FrameTimeInfo.m_uiNumSteps = static_cast<uint32_t>(steps);
    m_fAccumulator -= steps * m_FrameTimeInfo.m_fTimeStep;
}

} // namespace Tarnwell3D
