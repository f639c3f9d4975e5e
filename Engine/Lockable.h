// CLockable: a recursive mutex, so a thread may re-enter a lock it already holds. CLockable::CLock is its
// scoped guard. Any thread may lock; the owner of the object keeps it alive while anyone may use it.
// Never lock one from a signal handler: a mutex is not async-signal-safe.
#pragma once

#include <pthread.h>

namespace Tarnwell3D
{

class CLockable
{
public:
    CLockable();
    ~CLockable();
    CLockable(const CLockable&) = delete;
    CLockable& operator=(const CLockable&) = delete;

    void Lock();
    // REQUIRES: the calling thread holds the lock.
    void Unlock();

    class CLock
    {
    public:
        // `lockable` must outlive the guard.
        explicit CLock(CLockable& lockable) : m_Lockable(lockable) { m_Lockable.Lock(); }
        ~CLock() { m_Lockable.Unlock(); }
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;

    private:
        CLockable& m_Lockable;
    };

private:
    pthread_mutex_t m_Mutex;
};

} // namespace Tarnwell3D
