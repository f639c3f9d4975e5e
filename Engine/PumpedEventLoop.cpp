// A queue any thread fills and the main thread drains once per pass.
#include "Engine/PumpedEventLoop.h"

namespace Tarnwell3D
{

CPumpedEventLoop::CPumpedEventLoop(ReleaseFunction release) : m_pRelease(release) {}

CPumpedEventLoop::~CPumpedEventLoop()
{
    Clear();
}

void CPumpedEventLoop::Push(void* item)
{
    {
        CLockable::CLock lock(m_Lock);
        m_Incoming.push_back(item);
    }
    m_Pending.Signal();
}

void CPumpedEventLoop::Pump()
{
    if (!m_Pending.IsSignalled())
        return;
    CLockable::CLock lock(m_Lock);
    m_Outgoing.insert(m_Outgoing.end(), m_Incoming.begin(), m_Incoming.end());
    m_Incoming.clear();
    m_Pending.Reset(); // under the lock: a later Push signals again after this
}

void CPumpedEventLoop::Flush()
{
    std::vector<void*> handled;
    handled.swap(m_Outgoing); // a release function that pushes sees an empty outgoing queue
    Release(handled);
}

void CPumpedEventLoop::Clear()
{
    std::vector<void*> discarded;
    {
        CLockable::CLock lock(m_Lock);
        discarded.swap(m_Outgoing);
        discarded.insert(discarded.end(), m_Incoming.begin(), m_Incoming.end());
        m_Incoming.clear();
        m_Pending.Reset();
    }
    Release(discarded);
}

void CPumpedEventLoop::Release(const std::vector<void*>& items) const
{
    if (m_pRelease == nullptr)
        return;
    for (void* item : items)
        m_pRelease(item);
}

} // namespace Tarnwell3D
