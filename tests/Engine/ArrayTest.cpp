// Slot arrays: lowest free slot first, fixed capacity, stable indices.
#include "Engine/Array.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{

// Slots 0 to 2 fill in order. The fourth Add finds no free slot and returns INVALID_INDEX, and the
// count stays at 3. Once slot 1 is freed, the next Add reuses it rather than appending.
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
    // The capture collects the log, so the assertion reports can be counted. g_bAsserts is
    // switched on only around the out-of-range calls and restored before any check can fail.
    CLogCapture capture;
    const bool asserts = g_bAsserts;
    g_bAsserts = true;
    Array<int> array(2);
    array.Add(7);
    // Index 2 equals the capacity, so GetAt reports the error and yields a default int instead of
    // reading past the end.
    EXPECT_EQ(array.GetAt(2), 0);
    array.RemoveAt(5);
    array.RemoveAt(1); // a free slot: no report, nothing changes
    g_bAsserts = asserts;
    EXPECT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array.GetAt(0), 7);
    const std::string text = capture.Text();
    size_t reports = 0;
    // Exactly two reports are expected, one from GetAt(2) and one from RemoveAt(5). RemoveAt(1) is
    // in range, so it adds none.
    for (size_t at = text.find("Expression: Index < m_Size"); at != std::string::npos;
         at = text.find("Expression: Index < m_Size", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << text;
}

TEST(ArrayTest, ZeroCapacityRefusesEveryAdd)
{
    Array<int> array(0);
    EXPECT_EQ(array.Add(1), Array<int>::INVALID_INDEX);
    EXPECT_EQ(array.GetCount(), 0u);
}

} // namespace
