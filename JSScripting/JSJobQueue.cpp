// Promise jobs and unhandled rejections.
#include "JSScripting/JSJobQueue.h"

#include <js/Realm.h>

#include "JSScripting/JSEnvironment.h"

namespace Tarnwell3D
{

// The debugger's way of running code without disturbing the queue: it swaps the queue out and
// back.
class CJSJobQueue::CSavedQueue : public JS::JobQueue::SavedJobQueue
{
public:
    // The live jobs move into m_Saved, leaving an empty queue. The destructor swaps them back, and
    // jobs queued in between are destroyed with m_Saved.
    explicit CSavedQueue(CJSJobQueue& queue) : m_Queue(queue) { m_Saved.swap(m_Queue.m_Jobs); }
    ~CSavedQueue() override { m_Queue.m_Jobs.swap(m_Saved); }

private:
    CJSJobQueue& m_Queue;
    std::deque<std::unique_ptr<CJSRoot>> m_Saved;
};

JSObject* CJSJobQueue::getIncumbentGlobal(JSContext* cx)
{
    return JS::CurrentGlobalOrNull(cx);
}

bool CJSJobQueue::enqueuePromiseJob(JSContext*, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                                    JS::HandleObject)
{
    // The job is rooted so it survives until Drain runs it. The promise, allocation site and
    // incumbent global are not kept.
    auto root = std::make_unique<CJSRoot>();
    root->Set(m_pVM, job.get());
    m_Jobs.push_back(std::move(root));
    return true;
}

void CJSJobQueue::runJobs(JSContext*)
{
    Drain();
}

js::UniquePtr<JS::JobQueue::SavedJobQueue> CJSJobQueue::saveJobQueue(JSContext*)
{
    return js::UniquePtr<JS::JobQueue::SavedJobQueue>(js_new<CSavedQueue>(*this));
}

void CJSJobQueue::Drain()
{
    JSContext* cx = m_pVM->GetContext();
    CScriptBudget& budget = m_pVM->GetScripting()->GetBudget();
    CScriptBudgetScope scope(budget); // the jobs of one call share one budget
    while (!m_Jobs.empty())
    {
        // The budget is checked before each job, so once time runs out every job still waiting is
        // dropped at once.
        if (budget.Expired())
        {
            Context::LogError("SCRIPT ERROR: promise jobs stopped: they ran longer than %u ms; %zu dropped",
                              budget.GetTimeout(), m_Jobs.size());
            m_Jobs.clear();
            break;
        }
        std::unique_ptr<CJSRoot> job = std::move(m_Jobs.front());
        // The job is popped before it runs, so jobs it queues go to the back and still run in this
        // loop.
        m_Jobs.pop_front();
        JS::RootedObject function(cx, job->GetObject());
        CJSScriptEnvironment* environment = function ? CJSScripting::EnvironmentOf(function) : nullptr;
        // Jobs whose environment is gone are skipped without a log line.
        if (!environment || !environment->IsAlive())
            continue;
        m_pVM->Run(environment,
                   [&]
                   {
                       JS::RootedValue result(cx);
                       return JS::Call(cx, JS::UndefinedHandleValue, function, JS::HandleValueArray::empty(), &result);
                   });
    }
    // Rejections are reported only after the last job has run, because a later job may still
    // attach a handler and untrack the promise.
    ReportUnhandledRejections();
}

void CJSJobQueue::TrackRejection(JS::HandleObject promise, bool handled)
{
    if (!handled)
    {
        auto root = std::make_unique<CJSRoot>();
        root->Set(m_pVM, promise.get());
        m_Rejected.push_back(std::move(root));
        return;
    }
    // A handler added later removes the first matching entry, if the promise is still tracked.
    for (auto it = m_Rejected.begin(); it != m_Rejected.end(); ++it)
        if ((*it)->GetObject() == promise.get())
        {
            m_Rejected.erase(it);
            return;
        }
}

void CJSJobQueue::ReportUnhandledRejections()
{
    JSContext* cx = m_pVM->GetContext();
    while (!m_Rejected.empty())
    {
        std::unique_ptr<CJSRoot> rejected = std::move(m_Rejected.front());
        m_Rejected.pop_front();
        JS::RootedObject promise(cx, rejected->GetObject());
        // An entry whose root no longer holds a promise is skipped.
        if (!promise)
            continue;
        CJSScriptEnvironment* environment = CJSScripting::EnvironmentOf(promise);
        // The promise's realm is entered before its rejection reason is read and reported.
        JSAutoRealm realm(cx, promise);
        JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
        m_pVM->ReportValue(environment ? environment->GetName() : "", reason, "Uncaught (in promise) ");
    }
}

void CJSJobQueue::Clear()
{
    m_Jobs.clear();
    m_Rejected.clear();
}

} // namespace Tarnwell3D
