// A flag raised by one thread and awaited by others; safe to raise from a signal handler.
#include "Engine/Signalable.h"

#include <cerrno>
#include <ctime>

namespace Tarnwell3D
{

Signalable::Signalable() : Signalable(false) {}

Signalable::Signalable(bool autoReset) : m_bSignalled(false), m_bAutoReset(autoReset), m_uiWaiters(0)
{
    sem_init(&m_Wake, 0, 0);
}

Signalable::~Signalable()
{
    sem_destroy(&m_Wake);
}

void Signalable::Signal()
{
    m_bSignalled.store(true);
    // A waiter counts itself before it tests the flag, so it either sees the flag or is counted here.
    for (unsigned waiters = m_uiWaiters.load(); waiters != 0; --waiters)
        sem_post(&m_Wake);
}

bool Signalable::IsSignalled()
{
    return m_bAutoReset ? m_bSignalled.exchange(false) : m_bSignalled.load();
}

void Signalable::Reset()
{
    m_bSignalled.store(false);
}

bool Signalable::WaitForSignal(unsigned timeoutMs)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }

    m_uiWaiters.fetch_add(1);
    bool signalled = IsSignalled();
    // Posts left over from earlier signals only cause another look at the flag.
    while (!signalled)
    {
        if (sem_clockwait(&m_Wake, CLOCK_MONOTONIC, &deadline) != 0 && errno != EINTR)
        {
            signalled = IsSignalled(); // timed out: a signal may still have arrived just now
            break;
        }
        signalled = IsSignalled();
    }
    m_uiWaiters.fetch_sub(1);
    return signalled;
}

} // namespace Tarnwell3D
