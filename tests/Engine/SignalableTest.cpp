/*
 * Tests Signalable, a flag that is manual-reset by default and auto-reset when constructed with
 * true. A manual flag stays signalled for every check and every waiter until Reset. An auto flag
 * is consumed by the first IsSignalled or by a wait that succeeds. The threaded tests hand the
 * flag to CThreadCB workers and Join them before checking results.
 */
#include "Engine/Signalable.h"
#include "Engine/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace Tarnwell3D;

namespace
{

constexpr unsigned kLongWaitMs = 30000; // only reached if waking is broken

TEST(SignalableTest, ManualResetKeepsReportingUntilReset)
{
    Signalable flag;
    EXPECT_FALSE(flag.IsSignalled());
    flag.Signal();
    EXPECT_TRUE(flag.IsSignalled());
    EXPECT_TRUE(flag.IsSignalled());
    flag.Reset();
    EXPECT_FALSE(flag.IsSignalled());
}

TEST(SignalableTest, AutoResetReportsOncePerSignal)
{
    Signalable flag(true);
    flag.Signal();
    // Signals do not add up: two signals before a check still give a single report.
    flag.Signal();
    EXPECT_TRUE(flag.IsSignalled());
    EXPECT_FALSE(flag.IsSignalled());
    flag.Signal();
    EXPECT_TRUE(flag.WaitForSignal(0)); // a wait consumes the signal as well
    EXPECT_FALSE(flag.IsSignalled());
}

TEST(SignalableTest, WaitWithoutSignalTimesOut)
{
    Signalable flag;
    EXPECT_FALSE(flag.WaitForSignal(0));
    EXPECT_FALSE(flag.WaitForSignal(5));
}

// One waiter's record: the waiter thread writes m_bWoken and the test thread reads it after Join.
struct tWaiter
{
    Signalable* m_pFlag;
    std::atomic<bool> m_bWoken{false};
};

int WaitOnFlag(Thread*, void* user)
{
    tWaiter* waiter = static_cast<tWaiter*>(user);
    waiter->m_bWoken = waiter->m_pFlag->WaitForSignal(kLongWaitMs);
    return 0;
}

TEST(SignalableTest, SignalWakesEveryWaiterOfAManualFlag)
{
    Signalable flag;
    std::vector<std::unique_ptr<tWaiter>> waiters;
    std::vector<std::unique_ptr<CThreadCB>> threads;
    // Each record is held by unique_ptr, so the address given to its thread stays fixed as the
    // vector grows.
    for (int i = 0; i < 4; ++i)
    {
        waiters.push_back(std::make_unique<tWaiter>());
        waiters.back()->m_pFlag = &flag;
        threads.push_back(std::make_unique<CThreadCB>("Waiter", &WaitOnFlag, waiters.back().get()));
        ASSERT_TRUE(threads.back()->Start());
    }
    // Some threads may not be waiting yet, but a manual flag stays set, so late waiters still
    // return true at once.
    flag.Signal();
    for (auto& thread : threads)
        thread->Join();
    for (auto& waiter : waiters)
        EXPECT_TRUE(waiter->m_bWoken);
}

TEST(SignalableTest, AutoFlagSignalledFromAnotherThreadIsSeenOnce)
{
    Signalable flag(true);
    CThreadCB signaller(
        "Signaller",
        [](Thread*, void* user)
        {
            static_cast<Signalable*>(user)->Signal();
            return 0;
        },
        &flag);
    ASSERT_TRUE(signaller.Start());
    // The wait consumes the auto signal, so the check after Join finds none.
    EXPECT_TRUE(flag.WaitForSignal(kLongWaitMs));
    signaller.Join();
    EXPECT_FALSE(flag.IsSignalled());
}

} // namespace
