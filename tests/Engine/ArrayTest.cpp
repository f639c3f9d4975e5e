// Slot arrays: lowest free slot first, fixed capacity, stable indices.
#include "Engine/Array.h"

#include <gtest/gtest.h>

using namespace Tarnwell3D;

namespace
{

TEST(ArrayTest, AddTakesTheLowestFreeSlotAndFailsWhenFull)
{
    Array<const char*> array(3);
    EXPECT_EQ(array.Add("a"), 0u);
    EXPECT_EQ(array.Add("b"), 1u);
    EXPECT_EQ(array.Add("c"), 2u);
    EXPECT_EQ(array.Add("d"), Array<const char*>::INVALID_INDEX);
    EXPECT_EQ(array.GetCount(), 3u);

    array.RemoveAt(1);
    EXPECT_FALSE(array.IsUsed(1));
    EXPECT_EQ(array.GetAt(1), nullptr);
    EXPECT_STREQ(array.GetAt(2), "c"); // the others keep their slots
    EXPECT_EQ(array.Add("e"), 1u);
    EXPECT_STREQ(array.GetAt(1), "e");
}

TEST(ArrayTest, OutOfRangeIsReportedAndHarmless)
{
    bool asserts = g_bAsserts;
    g_bAsserts = false;
    Array<int> array(2);
    array.Add(7);
    EXPECT_EQ(array.GetAt(2), 0);
    array.RemoveAt(5);
    array.RemoveAt(1); // a free slot
    EXPECT_EQ(array.GetCount(), 1u);
    g_bAsserts = asserts;
}

TEST(ArrayTest, ZeroCapacityRefusesEveryAdd)
{
    Array<int> array(0);
    EXPECT_EQ(array.Add(1), Array<int>::INVALID_INDEX);
    EXPECT_EQ(array.GetCount(), 0u);
}

} // namespace
