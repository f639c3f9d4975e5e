#include "Engine/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

using namespace Tarnwell3D;

namespace
{

// A worker in the server's shape: it polls the owner's stop flag at the top of every pass.
struct tWorker
{
    Signalable m_Stop;
    Signalable m_Started;
    std::string m_ShownName;
};

int RunWorker(Thread*, void* user)
{
    tWorker* worker = static_cast<tWorker*>(user);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    worker->m_ShownName = name;
    worker->m_Started.Signal();
    while (!worker->m_Stop.IsSignalled())
    {
        worker->m_Stop.WaitForSignal(1);
    }
    return 7;
}

TEST(ThreadTest, RunsUntilStoppedThenJoins)
{
    tWorker worker;
    CThreadCB thread("InputThread", &RunWorker, &worker);
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    ASSERT_TRUE(worker.m_Started.WaitForSignal(30000));
    worker.m_Stop.Signal();
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(worker.m_ShownName, "InputThread");
}

TEST(ThreadTest, StartWhileRunningCreatesNothing)
{
    tWorker worker;
    CThreadCB thread("NetworkThread", &RunWorker, &worker);
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());
    worker.m_Stop.Signal();
    thread.Join();

    // The owner resets its stop flag; the same object can then run again.
    worker.m_Stop.Reset();
    worker.m_Started.Reset();
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(worker.m_Started.WaitForSignal(30000));
    worker.m_Stop.Signal();
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, LongNameIsShownCut)
{
    tWorker worker;
    worker.m_Stop.Signal(); // returns at once
    CThreadCB thread("AVeryLongThreadNameIndeed", &RunWorker, &worker);
    ASSERT_TRUE(thread.Start());
    thread.Join();
    EXPECT_EQ(worker.m_ShownName, "AVeryLongThread");
    EXPECT_EQ(worker.m_ShownName.size(), 15u);
}

// Outlives every thread of the test program, detached ones included.
tWorker g_DetachedWorker;

TEST(ThreadTest, DetachedThreadMayOutliveItsObject)
{
    auto* thread = new CThreadCB("Detached", &RunWorker, &g_DetachedWorker);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(g_DetachedWorker.m_Started.WaitForSignal(30000));
    delete thread;                    // never joined: detached while Main() still runs
    g_DetachedWorker.m_Stop.Signal(); // the thread now finishes without touching the deleted object
}

TEST(ThreadTest, JoinWithoutStartDoesNothing)
{
    CThreadCB thread(
        "Idle", [](Thread*, void*) { return 0; }, nullptr);
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
}

} // namespace
