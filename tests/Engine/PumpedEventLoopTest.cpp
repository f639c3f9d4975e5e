/*
 * Tests CPumpedEventLoop, a queue whose pushed items become visible through Count and GetEvent
 * only after Pump, and are passed to the release function given at construction when Flush, Clear
 * or the destructor drops them. Every test follows the same order of calls: Push, then Pump, then
 * read the batch, then Flush. The concurrent test pushes from a second thread while the test
 * thread pumps. The fixture empties the global g_Released before each test, so each test can
 * compare exactly which ints were freed and in what order.
 */
#include "Engine/PumpedEventLoop.h"
#include "Engine/Thread.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarnwell3D;

namespace
{

// Items are ints on the heap; the release function records which were freed.
std::vector<int> g_Released;

// Records the value before deleting it, so tests can check release order and count; every item
// pushed must be an int made with new.
void ReleaseItem(void* item)
{
    int* value = static_cast<int*>(item);
    g_Released.push_back(*value);
    delete value;
}

class PumpedEventLoopTest : public testing::Test
{
protected:
    // g_Released is a namespace-scope global shared by every test, so it is emptied before each
    // one.
    void SetUp() override { g_Released.clear(); }

    // Copies the values of the current pumped batch, indices 0 to Count()-1, without taking them
    // out of the loop; they are released only by a later Flush.
    static std::vector<int> Handle(CPumpedEventLoop& loop)
    {
        std::vector<int> handled;
        for (size_t i = 0; i < loop.Count(); ++i)
            handled.push_back(*static_cast<int*>(loop.GetEvent(i)));
        return handled;
    }
};

TEST_F(PumpedEventLoopTest, PumpHandsItemsOverInArrivalOrder)
{
    CPumpedEventLoop loop(&ReleaseItem);
    loop.Pump();
    EXPECT_EQ(loop.Count(), 0u);
    for (int i = 1; i <= 3; ++i)
        loop.Push(new int(i));
    EXPECT_EQ(loop.Count(), 0u); // nothing is handed over before the pump
    loop.Pump();
    EXPECT_EQ(Handle(loop), (std::vector<int>{1, 2, 3}));
    // Pump hands items over but frees nothing; release waits for Flush.
    EXPECT_TRUE(g_Released.empty());
    loop.Flush();
    EXPECT_EQ(loop.Count(), 0u);
    EXPECT_EQ(g_Released, (std::vector<int>{1, 2, 3}));
}

TEST_F(PumpedEventLoopTest, ItemPushedWhileHandlingWaitsForTheNextPass)
{
    CPumpedEventLoop loop(&ReleaseItem);
    loop.Push(new int(1));
    loop.Pump();
    loop.Push(new int(2)); // arrives while item 1 is being handled
    // Item 2 was pushed after the pump, so the current batch holds only item 1.
    EXPECT_EQ(Handle(loop), (std::vector<int>{1}));
    loop.Flush();
    loop.Pump();
    EXPECT_EQ(Handle(loop), (std::vector<int>{2}));
    loop.Flush();
    EXPECT_EQ(g_Released, (std::vector<int>{1, 2}));
}

TEST_F(PumpedEventLoopTest, ClearReleasesBothQueues)
{
    CPumpedEventLoop loop(&ReleaseItem);
    loop.Push(new int(1));
    loop.Pump();
    loop.Push(new int(2));
    // Clear releases the pumped batch and the still-pending push, in that order: 1, then 2.
    loop.Clear();
    EXPECT_EQ(loop.Count(), 0u);
    EXPECT_EQ(g_Released, (std::vector<int>{1, 2}));
    // The pending queue was emptied too, so this pump finds nothing to hand over.
    loop.Pump();
    EXPECT_EQ(loop.Count(), 0u);
}

TEST_F(PumpedEventLoopTest, DestructionReleasesWhatIsPending)
{
    {
        CPumpedEventLoop loop(&ReleaseItem);
        loop.Push(new int(1));
        loop.Pump();
        loop.Push(new int(2));
    }
    // Leaving the scope without Flush or Clear still releases both the pumped item and the
    // unpumped one.
    EXPECT_EQ(g_Released, (std::vector<int>{1, 2}));
}

TEST_F(PumpedEventLoopTest, NothingLostUnderAConcurrentProducer)
{
    constexpr int kItems = 20000;
    CPumpedEventLoop loop(&ReleaseItem);
    // The producer pushes 0 to 19999 from its own thread while this thread pumps; Join below keeps
    // the loop alive until the producer is done with it.
    CThreadCB producer(
        "Producer",
        [](Thread*, void* user)
        {
            for (int i = 0; i < kItems; ++i)
                static_cast<CPumpedEventLoop*>(user)->Push(new int(i));
            return 0;
        },
        &loop);
    ASSERT_TRUE(producer.Start());
    std::vector<int> handled;
    // A pass can be empty when the producer has pushed nothing since the last pump.
    while (handled.size() < size_t(kItems))
    {
        loop.Pump();
        std::vector<int> pass = Handle(loop);
        handled.insert(handled.end(), pass.begin(), pass.end());
        loop.Flush();
        if (pass.empty() && !producer.IsRunning())
            break; // everything pushed has been pumped already
    }
    producer.Join();
    // The producer can push its last items between a pass's pump and the IsRunning check, so one
    // more pump after Join collects them.
    loop.Pump();
    std::vector<int> rest = Handle(loop);
    handled.insert(handled.end(), rest.begin(), rest.end());
    loop.Flush();
    ASSERT_EQ(handled.size(), size_t(kItems));
    // Item i must sit at index i: nothing lost, duplicated or reordered across all the passes.
    for (int i = 0; i < kItems; ++i)
        ASSERT_EQ(handled[size_t(i)], i);
    EXPECT_EQ(g_Released.size(), size_t(kItems));
}

} // namespace
