// CDatabaseConnection: one open database (a backend) with the worker thread that runs its
// asynchronous statements in submission order, and CDatabaseJob, one statement on its way.
// A connection is shared by reference (named connections serve several resources). Statements
// on a local backend (SQLite) may also run on the calling thread, under the connection's lock;
// those of a network backend always go through the worker, the caller waiting with a timeout.
// Lifecycle: opened on the main thread; the worker starts with the first job; Close (or the
// destructor) stops the worker after the statement it runs and hands back what was still queued.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Scripting/Database/DatabaseBackend.h"

namespace Tarnwell3D
{

class CDatabaseJob
{
public:
    // The parameters must hold plain values only (numbers, strings, booleans, null, byte
    // buffers): the job may be released on the worker thread.
    CDatabaseJob(std::string sql, Strong<CArgument> parameters, bool bWantRows)
        : m_Sql(std::move(sql)), m_pParameters(std::move(parameters)), m_bWantRows(bWantRows)
    {
    }
    virtual ~CDatabaseJob() = default;
    CDatabaseJob(const CDatabaseJob&) = delete;
    CDatabaseJob& operator=(const CDatabaseJob&) = delete;

    void Run(IDatabaseBackend& backend)
    {
        m_bOk = backend.Run(m_Sql, m_pParameters.Get(), m_bWantRows, m_Result, m_Error);
    }
    // Main thread, once the job has run (or was given up): hands the outcome on.
    virtual void Complete() {}

    bool IsOk() const { return m_bOk; }
    const std::string& GetError() const { return m_Error; }
    tDatabaseResult& GetResult() { return m_Result; }
    const std::string& GetSql() const { return m_Sql; }
    void Fail(std::string error)
    {
        m_bOk = false;
        m_Error = std::move(error);
    }

private:
    friend class CDatabaseConnection;

    std::string m_Sql;
    Strong<CArgument> m_pParameters;
    bool m_bWantRows;
    bool m_bOk = false;
    tDatabaseResult m_Result;
    std::string m_Error;
    bool m_bWaited = false; // RunNow waits for it (guarded by the connection's queue lock)
    bool m_bDone = false;   // likewise
};

using DatabaseJobPtr = std::shared_ptr<CDatabaseJob>;

// Finished asynchronous jobs on their way back to the main thread. Push from any thread; Take
// on the main thread only.
class CDatabaseCompletions
{
public:
    void Push(DatabaseJobPtr job);
    std::vector<DatabaseJobPtr> Take();

private:
    std::mutex m_Lock;
    std::vector<DatabaseJobPtr> m_Jobs;
};

class CDatabaseConnection
{
public:
    // Takes the backend; the completions are borrowed and outlive the connection.
    CDatabaseConnection(std::unique_ptr<IDatabaseBackend> backend, CDatabaseCompletions* completions);
    ~CDatabaseConnection();
    CDatabaseConnection(const CDatabaseConnection&) = delete;
    CDatabaseConnection& operator=(const CDatabaseConnection&) = delete;

    // Runs the job now and returns when it has run or the wait gave up (the job then fails with
    // a timeout and its statement still runs on the worker). Main thread.
    void RunNow(const DatabaseJobPtr& job, uint32_t waitMilliseconds);
    // Queues the job for the worker; it reaches the completions when it has run. Main thread.
    void Submit(DatabaseJobPtr job);
    // Takes the queued jobs for which the test is true out of the queue (not the one running).
    template <typename TTest> std::vector<DatabaseJobPtr> Withdraw(TTest test)
    {
        std::vector<DatabaseJobPtr> withdrawn;
        std::lock_guard<std::mutex> guard(m_QueueLock);
        for (auto it = m_Queue.begin(); it != m_Queue.end();)
        {
            if (!(*it)->m_bWaited && test(**it))
            {
                withdrawn.push_back(std::move(*it));
                it = m_Queue.erase(it);
            }
            else
                ++it;
        }
        return withdrawn;
    }
    // Stops the worker once its running statement ends; returns the jobs still queued.
    std::vector<DatabaseJobPtr> Close();

    bool IsLocal() const { return m_pBackend->IsLocal(); }
    bool IsClosed() const { return m_bClosed; }
    // Held for a whole transaction on a local backend, so the worker cannot slip a statement in.
    std::recursive_mutex& GetBackendLock() { return m_BackendLock; }
    // Nesting of transaction() calls on this connection (main thread).
    int& GetTransactionDepth() { return m_TransactionDepth; }

private:
    void Work();

    std::unique_ptr<IDatabaseBackend> m_pBackend;
    CDatabaseCompletions* m_pCompletions;
    std::recursive_mutex m_BackendLock; // one statement at a time
    std::mutex m_QueueLock;
    std::condition_variable m_Wake;
    std::condition_variable m_Done; // a job run for RunNow has finished
    std::deque<DatabaseJobPtr> m_Queue;
    std::thread m_Worker;
    bool m_bStopping = false;
    bool m_bClosed = false;
    int m_TransactionDepth = 0;
};

} // namespace Tarnwell3D
