// CPumpedEventLoop: a queue of opaque items that any thread fills (Push) and the main thread drains once
// per pass (Pump, then Count/GetEvent, then Flush). Items belong to the queue from Push until the release
// function runs on them; Clear and the destructor release everything still queued.
// Push may be called from any thread; everything else only from the main thread.
#pragma once

#include "Engine/Lockable.h"
#include "Engine/Signalable.h"

#include <cstddef>
#include <vector>

namespace Tarnwell3D
{

class CPumpedEventLoop
{
public:
    using ReleaseFunction = void (*)(void* item);

    // `release` is applied to every item once handled or discarded; null leaves items to their pusher.
    explicit CPumpedEventLoop(ReleaseFunction release);
    ~CPumpedEventLoop();
    CPumpedEventLoop(const CPumpedEventLoop&) = delete;
    CPumpedEventLoop& operator=(const CPumpedEventLoop&) = delete;

    // Queues `item`; the queue owns it from now on.
    void Push(void* item);

    // Moves every item pushed so far, in arrival order, behind the items waiting to be handled. An item
    // pushed while this runs is either moved now or left for the next call, never lost.
    void Pump();

    // The items waiting to be handled. GetEvent REQUIRES: index < Count().
    size_t Count() const { return m_Outgoing.size(); }
    void* GetEvent(size_t index) const { return m_Outgoing[index]; }

    // Releases the handled items and empties the outgoing queue.
    void Flush();

    // Releases every item of both queues.
    void Clear();

private:
    void Release(const std::vector<void*>& items) const;

    CLockable m_Lock;     // guards m_Incoming
    Signalable m_Pending; // raised while m_Incoming may hold items
    std::vector<void*> m_Incoming;
    std::vector<void*> m_Outgoing; // main thread only
    ReleaseFunction m_pRelease;
};

} // namespace Tarnwell3D
