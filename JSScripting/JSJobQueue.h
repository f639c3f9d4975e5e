// CJSJobQueue: the engine's promise job queue, drained by the binding after the outermost entry
// into script code returns, so that promises and async functions settle within the call that
// started them. It also tracks rejected promises that have no handler and logs those still
// unhandled once the queue is empty. Owned by CJSScripting; main thread only.
#pragma once

#include <jsapi.h>
#include <js/Promise.h>

#include <deque>
#include <memory>

#include "JSScripting/JSRoot.h"

namespace Tarnwell3D
{

class CJSScripting;

class CJSJobQueue : public JS::JobQueue
{
public:
    explicit CJSJobQueue(CJSScripting* vm) : m_pVM(vm) {}

    JSObject* getIncumbentGlobal(JSContext* cx) override;
    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                           JS::HandleObject allocationSite, JS::HandleObject incumbentGlobal) override;
    void runJobs(JSContext* cx) override;
    bool empty() const override { return m_Jobs.empty(); }

    // Runs every job, including those queued meanwhile, each in its own environment; jobs of a
    // destroyed environment are dropped. Stops (dropping the rest, with a log line) once the time
    // budget has run out. Then logs the rejections nobody handled.
    void Drain();
    // The promise was rejected without a handler, or got one later.
    void TrackRejection(JS::HandleObject promise, bool handled);
    // Drops every job and promise (the engine is shutting down).
    void Clear();

private:
    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;
    void ReportUnhandledRejections();

    class CSavedQueue;

    CJSScripting* m_pVM;
    std::deque<std::unique_ptr<CJSRoot>> m_Jobs;
    std::deque<std::unique_ptr<CJSRoot>> m_Rejected;
};

} // namespace Tarnwell3D
