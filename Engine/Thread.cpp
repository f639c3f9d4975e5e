// Named system threads with a stop flag their owner raises and joins.
#include "Engine/Thread.h"

#include "Engine/Diagnostics.h"

#include <cstdint>
#include <cstring>

namespace Tarnwell3D
{

struct Thread::tStart
{
    Thread* m_pThread;
    std::shared_ptr<Signalable> m_pRunning;
    char m_szShownName[16]; // the system refuses names longer than 15 characters
};

Thread::Thread(const char* name)
    : m_szName(name), m_bThread(false), m_Thread(), m_pRunning(std::make_shared<Signalable>())
{
}

Thread::~Thread()
{
    if (m_bThread)
        pthread_detach(m_Thread);
}

bool Thread::Start()
{
    if (!GASSERT(!m_bThread))
        return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    std::unique_ptr<tStart> start(new tStart{this, m_pRunning, {}});
    strncpy(start->m_szShownName, m_szName != nullptr ? m_szName : "", sizeof(start->m_szShownName) - 1);
    m_pRunning->Signal(); // raised before the thread exists, so IsRunning() is true as soon as Start() returns
    bool created = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE) == 0 &&
                   pthread_create(&m_Thread, &attributes, &Thread::ThreadMain, start.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!created)
    {
        m_pRunning->Reset();
        return false;
    }
    start.release(); // the new thread owns it now
    m_bThread = true;
    return true;
}

void Thread::Join()
{
    if (!m_bThread)
        return;
    pthread_join(m_Thread, nullptr);
    m_bThread = false;
}

bool Thread::IsRunning()
{
    return m_pRunning->IsSignalled();
}

void* Thread::ThreadMain(void* start)
{
    std::unique_ptr<tStart> owned(static_cast<tStart*>(start));
    pthread_setname_np(pthread_self(), owned->m_szShownName); // named here, so Main() runs under its name
    int result = owned->m_pThread->Main();
    owned->m_pRunning->Reset(); // the object itself may be gone by now if it was detached
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

CThreadCB::CThreadCB(const char* name, Callback callback, void* user)
    : Thread(name), m_pCallback(callback), m_pUser(user)
{
}

int CThreadCB::Main()
{
    return m_pCallback != nullptr ? m_pCallback(this, m_pUser) : 0;
}

} // namespace Tarnwell3D
