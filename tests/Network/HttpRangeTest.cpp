// ParseByteRange: satisfiable ranges clamped to the file, ranges past the end refused as
// unsatisfiable (never a negative length), numbers too long for 64 bits, and headers that are
// ignored in favour of the whole file.
#include <gtest/gtest.h>

#include "Network/HttpRange.h"

namespace
{
// One row: a header, the file size and the expected outcome; m_First and m_Length matter only for
// PARTIAL.
struct RangeCase
{
    const char* m_Name;
    const char* m_Header;
    uint64_t m_Size;
    eRangeResult m_Result;
    uint64_t m_First;
    uint64_t m_Length;
};

class HttpRangeTest : public testing::TestWithParam<RangeCase>
{
};

TEST_P(HttpRangeTest, ParsesAgainstTheFileSize)
{
    const RangeCase& Case = GetParam();
    tByteRange Range;
    // m_First and m_Length are only read back when the result is PARTIAL.
    EXPECT_EQ(ParseByteRange(Case.m_Header, Case.m_Size, Range), Case.m_Result);
    if (Case.m_Result == eRangeResult::PARTIAL)
    {
        EXPECT_EQ(Range.m_First, Case.m_First);
        EXPECT_EQ(Range.m_Length, Case.m_Length);
        // For example "bytes=2-200" on 6 bytes gives first 2, length 4, and 2 + 4 = 6 stays within
        // 6.
        EXPECT_LE(Range.m_First + Range.m_Length, Case.m_Size);
    }
}

using R = eRangeResult;
// Length is last minus first plus one: "bytes=7-12" gives 12 - 7 + 1 = 6. A suffix counts from the
// end: "bytes=-2" on 6 bytes starts at 6 - 2 = 4.
const RangeCase kSatisfiable[] = {
    {"FirstAndLast", "bytes=7-12", 21, R::PARTIAL, 7, 6},
    {"OneByte", "bytes=0-0", 6, R::PARTIAL, 0, 1},
    {"LastPastTheEndIsClamped", "bytes=2-200", 6, R::PARTIAL, 2, 4},
    {"OpenEnded", "bytes=4-", 6, R::PARTIAL, 4, 2},
    {"Suffix", "bytes=-2", 6, R::PARTIAL, 4, 2},
    {"SuffixLongerThanTheFile", "bytes=-100", 6, R::PARTIAL, 0, 6},
    {"HugeLastIsClamped", "bytes=1-99999999999999999999", 6, R::PARTIAL, 1, 5},
    {"HugeSuffixIsTheWholeFile", "bytes=-99999999999999999999", 6, R::PARTIAL, 0, 6},
    {"UnitIgnoresCaseAndSpaces", " Bytes = 1-2 ", 6, R::PARTIAL, 1, 2},
};

// A start at or past the size, including exactly at it (6 of 6), a zero-byte suffix and any range
// of an empty file are refused. A start over 64 bits, or equal to 18446744073709551615, is refused
// too, never ignored.
const RangeCase kUnsatisfiable[] = {
    {"StartPastTheEnd", "bytes=100-200", 6, R::UNSATISFIABLE, 0, 0},
    {"StartAtTheEnd", "bytes=6-", 6, R::UNSATISFIABLE, 0, 0},
    {"StartBeyondSixtyFourBits", "bytes=99999999999999999999-", 6, R::UNSATISFIABLE, 0, 0},
    {"StartAtTheLargestNumber", "bytes=18446744073709551615-", 6, R::UNSATISFIABLE, 0, 0},
    {"EmptySuffix", "bytes=-0", 6, R::UNSATISFIABLE, 0, 0},
    {"AnyRangeOfAnEmptyFile", "bytes=0-", 0, R::UNSATISFIABLE, 0, 0},
    {"SuffixOfAnEmptyFile", "bytes=-5", 0, R::UNSATISFIABLE, 0, 0},
};

// Missing, malformed or multi-range headers fall back to the whole file (WHOLE) rather than an
// error.
const RangeCase kIgnored[] = {
    {"NoHeader", nullptr, 6, R::WHOLE, 0, 0},
    {"OtherUnit", "items=0-1", 6, R::WHOLE, 0, 0},
    {"SeveralRanges", "bytes=0-1,3-4", 6, R::WHOLE, 0, 0},
    {"LastBeforeFirst", "bytes=5-2", 6, R::WHOLE, 0, 0},
    {"NegativeFirst", "bytes=-5-2", 6, R::WHOLE, 0, 0},
    {"NoNumbers", "bytes=-", 6, R::WHOLE, 0, 0},
    {"NoDash", "bytes=5", 6, R::WHOLE, 0, 0},
    {"TrailingText", "bytes=1-2x", 6, R::WHOLE, 0, 0},
    {"Empty", "", 6, R::WHOLE, 0, 0},
};

// Names each case after its m_Name.
auto CaseName = [](const testing::TestParamInfo<RangeCase>& Info) { return std::string(Info.param.m_Name); };
INSTANTIATE_TEST_SUITE_P(Satisfiable, HttpRangeTest, testing::ValuesIn(kSatisfiable), CaseName);
INSTANTIATE_TEST_SUITE_P(Unsatisfiable, HttpRangeTest, testing::ValuesIn(kUnsatisfiable), CaseName);
INSTANTIATE_TEST_SUITE_P(Ignored, HttpRangeTest, testing::ValuesIn(kIgnored), CaseName);
} // namespace
