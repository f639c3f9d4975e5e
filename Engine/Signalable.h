// Signalable: a flag that one thread raises and others observe, manual- or auto-reset. The flag and the
// waiter count are lock-free atomics and waking uses sem_post, so Signal() is async-signal-safe: the
// interrupt handler may raise the server's stop flag. Any thread may call any operation; the owner keeps
// the object alive until no thread waits on it.
#pragma once

#include <semaphore.h>

#include <atomic>

namespace Tarnwell3D
{

class Signalable
{
public:
    Signalable(); // manual reset
    explicit Signalable(bool autoReset);
    ~Signalable();
    Signalable(const Signalable&) = delete;
    Signalable& operator=(const Signalable&) = delete;

    // Raises the flag and wakes every waiter. Safe inside a signal handler.
    void Signal();

    // Reads the flag; an auto-reset object clears it in the same step, so each Signal() is seen once.
    bool IsSignalled();

    void Reset();

    // Blocks until the flag is raised or `timeoutMs` milliseconds have passed on the monotonic clock.
    // Returns what IsSignalled() returned last (and so consumes an auto-reset signal).
    bool WaitForSignal(unsigned timeoutMs);

private:
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
                  "Signal() must stay async-signal-safe");

    std::atomic<bool> m_bSignalled;
    const bool m_bAutoReset;
    std::atomic<unsigned> m_uiWaiters; // threads inside WaitForSignal
    sem_t m_Wake;                      // posted once per waiter on each Signal()
};

} // namespace Tarnwell3D
