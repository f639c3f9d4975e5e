/*
 * Checks that CLockable is both re-entrant and exclusive. Two threads each take the lock twice,
 * nested, and bump a shared counter 50000 times. A final count of exactly 100000 shows that no
 * increment was lost and that no nested lock deadlocked.
 */
#include "Engine/Lockable.h"
#include "Engine/Thread.h"

#include <gtest/gtest.h>

using namespace Tarnwell3D;

namespace
{

struct tShared
{
    CLockable m_Lock;
    int m_iCount = 0;
};

void AddUnderNestedLocks(tShared& shared, int times)
{
    for (int i = 0; i < times; ++i)
    {
        CLockable::CLock outer(shared.m_Lock);
        CLockable::CLock inner(shared.m_Lock); // re-entering a held lock must not deadlock
        // The read and the write are two separate steps, so any lapse in exclusion between the
        // threads would lose increments and leave the count short.
        int value = shared.m_iCount;
        shared.m_iCount = value + 1;
    }
}

TEST(LockableTest, RecursiveAndExclusive)
{
    constexpr int kTimes = 50000;
    tShared shared;
    CThreadCB other(
        "Adder",
        [](Thread*, void* user)
        {
            AddUnderNestedLocks(*static_cast<tShared*>(user), kTimes);
            return 0;
        },
        &shared);
    ASSERT_TRUE(other.Start());
    AddUnderNestedLocks(shared, kTimes);
    other.Join();
    EXPECT_EQ(shared.m_iCount, 2 * kTimes);
}

} // namespace
