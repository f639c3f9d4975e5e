// Thread: an abstract named system thread; the subclass supplies Main(). CThreadCB runs a function instead.
// The owner starts, stops (through its own stop Signalable, which the worker polls) and joins the thread,
// all from one thread; IsRunning may be asked from any thread.
// Lifecycle: created without a system thread; Start() runs Main() on a new one; Join() waits for it.
#pragma once

#include "Engine/Signalable.h"

#include <pthread.h>

#include <memory>

namespace Tarnwell3D
{

class Thread
{
public:
    // `name` is not copied and must outlive the object; the system shows its first 15 characters.
    explicit Thread(const char* name);
    // A thread never joined is detached: it may go on running after its object is gone, so Main() must then
    // touch nothing the object owns (the console reader is left to end with the process this way). The
    // thread's own bookkeeping after Main() returns touches nothing of the object.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Creates the system thread running Main(). Returns false, creating nothing, when a system thread of
    // this object exists and was not joined, or when the system refuses.
    bool Start();

    // Waits for Main() to return, when a system thread exists; otherwise does nothing.
    void Join();

    // True from a successful Start() until Main() has returned.
    bool IsRunning();

    const char* GetName() const { return m_szName; }

protected:
    virtual int Main() = 0;

private:
    struct tStart; // what Start() hands to the new thread

    static void* ThreadMain(void* start);

    const char* m_szName;
    bool m_bThread; // a system thread exists and has not been joined
    pthread_t m_Thread;
    std::shared_ptr<Signalable> m_pRunning; // shared with the system thread, which may outlive a detached object
};

class CThreadCB : public Thread
{
public:
    using Callback = int (*)(Thread* thread, void* user);

    // `user` is handed to `callback` untouched and must live as long as the thread runs.
    CThreadCB(const char* name, Callback callback, void* user);

protected:
    int Main() override;

private:
    Callback m_pCallback;
    void* m_pUser;
};

} // namespace Tarnwell3D
