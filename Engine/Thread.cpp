#include "Engine/Thread.h"

#include "Engine/Diagnostics.h"

#include <cstdint>
#include <cstring>

namespace Tarnwell3D
{

Thread::Thread(const char* name) : m_szName(name), m_bThread(false), m_Thread() {}

Thread::~Thread()
{
    if (m_bThread)
        pthread_detach(m_Thread);
}

bool Thread::Start()
{
    if (!GASSERT(!m_bThread))
        return false;
    m_Running.Signal(); // raised before the thread exists, so IsRunning() is true as soon as Start() returns
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        m_Running.Reset();
        return false;
    }
    bool created = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE) == 0 &&
                   pthread_create(&m_Thread, &attributes, &Thread::ThreadMain, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!created)
    {
        m_Running.Reset();
        return false;
    }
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
    return m_Running.IsSignalled();
}

void* Thread::ThreadMain(void* thread)
{
    Thread* self = static_cast<Thread*>(thread);
    char shown[16] = {}; // the system refuses names longer than 15 characters
    strncpy(shown, self->m_szName != nullptr ? self->m_szName : "", sizeof(shown) - 1);
    pthread_setname_np(pthread_self(), shown); // named here, so Main() already runs under its name
    int result = self->Main();
    self->m_Running.Reset();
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
