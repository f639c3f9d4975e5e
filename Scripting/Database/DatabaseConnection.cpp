// CDatabaseConnection: the worker thread and the two ways a statement runs (now, or queued).
#include "Scripting/Database/DatabaseConnection.h"

#include <pthread.h>

#include <chrono>

namespace Tarnwell3D
{

// Both the worker and Submit (for jobs refused after Close) push, so the list is locked.
void CDatabaseCompletions::Push(DatabaseJobPtr job)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Jobs.push_back(std::move(job));
}

std::vector<DatabaseJobPtr> CDatabaseCompletions::Take()
{
    std::vector<DatabaseJobPtr> taken;
    std::lock_guard<std::mutex> guard(m_Lock);
    // Swapping empties the list in one locked step; the main thread then completes the jobs
    // without the lock, so a worker's Push never waits on a Complete.
    taken.swap(m_Jobs);
    return taken;
}

CDatabaseConnection::CDatabaseConnection(std::unique_ptr<IDatabaseBackend> backend, CDatabaseCompletions* completions)
    : m_pBackend(std::move(backend)), m_pCompletions(completions)
{
}

CDatabaseConnection::~CDatabaseConnection()
{
    // The jobs Close hands back are discarded here, so their Complete never runs.
    Close();
}

void CDatabaseConnection::RunNow(const DatabaseJobPtr& job, uint32_t waitMilliseconds)
{
    if (m_bClosed)
        return job->Fail("the database is closed");
    if (m_pBackend->IsLocal())
    {
        // The lock is recursive so that a main-thread transaction already holding it can run its
        // statements here; the worker waits meanwhile.
        std::lock_guard<std::recursive_mutex> guard(m_BackendLock);
        job->Run(*m_pBackend);
        return;
    }
    // A network round trip goes through the worker, behind what is queued, so order holds.
    std::unique_lock<std::mutex> lock(m_QueueLock);
    // A waited job makes the worker signal m_Done instead of pushing to the completions, and
    // Withdraw and Close leave it out of what they return.
    job->m_bWaited = true;
    m_Queue.push_back(job);
    if (!m_Worker.joinable())
        m_Worker = std::thread(&CDatabaseConnection::Work, this);
    m_Wake.notify_one();
    // The wait releases m_QueueLock; the predicate reads m_bDone, which the worker sets under that
    // same lock.
    if (!m_Done.wait_for(lock, std::chrono::milliseconds(waitMilliseconds), [&] { return job->m_bDone; }))
        job->Fail("the database did not answer within " + std::to_string(waitMilliseconds) + " ms");
}

void CDatabaseConnection::Submit(DatabaseJobPtr job)
{
    if (m_bClosed)
    {
        job->Fail("the database is closed");
        m_pCompletions->Push(std::move(job));
        return;
    }
    std::lock_guard<std::mutex> guard(m_QueueLock);
    m_Queue.push_back(std::move(job));
    if (!m_Worker.joinable())
        m_Worker = std::thread(&CDatabaseConnection::Work, this);
    m_Wake.notify_one();
}

void CDatabaseConnection::Work()
{
    pthread_setname_np(pthread_self(), "Database");
    std::unique_lock<std::mutex> lock(m_QueueLock);
    for (;;)
    {
        m_Wake.wait(lock, [&] { return m_bStopping || !m_Queue.empty(); });
        // Stopping returns even with jobs queued, because Close has already taken them out of the
        // queue.
        if (m_bStopping)
            return;
        DatabaseJobPtr job = std::move(m_Queue.front());
        m_Queue.pop_front();
        const bool waited = job->m_bWaited;
        // The queue lock is dropped while the statement runs so the main thread can queue or
        // withdraw jobs; the backend lock alone serialises the statement with local RunNow calls
        // and transactions.
        lock.unlock();
        {
            std::lock_guard<std::recursive_mutex> guard(m_BackendLock);
            job->Run(*m_pBackend);
        }
        lock.lock();
        if (waited)
        {
            job->m_bDone = true;
            m_Done.notify_all();
            job.reset(); // plain values only: safe to let go here
        }
        else
            m_pCompletions->Push(std::move(job)); // its callback is let go on the main thread
    }
}

std::vector<DatabaseJobPtr> CDatabaseConnection::Close()
{
    std::vector<DatabaseJobPtr> queued;
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_bStopping = true;
        m_bClosed = true;
        // Only jobs nobody waits on are handed back; waited ones are simply dropped from the
        // queue.
        for (DatabaseJobPtr& job : m_Queue)
            if (!job->m_bWaited)
                queued.push_back(std::move(job));
        m_Queue.clear();
        m_Wake.notify_all();
    }
    // The join happens outside the lock so the worker can take it again, see m_bStopping and
    // return once its current statement ends.
    if (m_Worker.joinable())
        m_Worker.join();
    return queued;
}

} // namespace Tarnwell3D
