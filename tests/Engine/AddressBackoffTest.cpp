// CAddressBackoff: each failure in a row doubles an address's wait up to the cap, a success clears
// it, other addresses are not held back, and the table stays bounded.
#include <gtest/gtest.h>

#include "Engine/AddressBackoff.h"

using namespace Tarnwell3D;

namespace
{
struct BackoffCase
{
    const char* m_Name;
    unsigned m_Failures;
    uint64_t m_Wait; // after the last failure
};

class AddressBackoffTest : public testing::TestWithParam<BackoffCase>
{
};

TEST_P(AddressBackoffTest, WaitDoublesWithEachFailure)
{
    const BackoffCase& Case = GetParam();
    CAddressBackoff Backoff;
    for (unsigned Failure = 0; Failure < Case.m_Failures; ++Failure)
        Backoff.Fail("10.0.0.1", 1000);
    uint64_t Wait = 0;
    EXPECT_EQ(Backoff.MayTry("10.0.0.1", 1000, Wait), Case.m_Wait == 0);
    EXPECT_EQ(Wait, Case.m_Wait);
    EXPECT_TRUE(Backoff.MayTry("10.0.0.1", 1000 + Case.m_Wait, Wait));
    EXPECT_TRUE(Backoff.MayTry("10.0.0.2", 1000, Wait)); // another address is not held back
}

const BackoffCase kCases[] = {
    {"NoFailure", 0, 0},
    {"One", 1, 1000},
    {"Two", 2, 2000},
    {"Three", 3, 4000},
    {"Six", 6, 32000},
    {"SevenReachesTheCap", 7, 60000},
    {"ManyStayAtTheCap", 40, 60000},
};
INSTANTIATE_TEST_SUITE_P(Failures, AddressBackoffTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BackoffCase>& Info)
                         { return std::string(Info.param.m_Name); });

TEST(AddressBackoff, SuccessClearsTheWait)
{
    CAddressBackoff Backoff;
    Backoff.Fail("10.0.0.1", 0);
    Backoff.Fail("10.0.0.1", 0);
    Backoff.Succeed("10.0.0.1");
    uint64_t Wait = 0;
    EXPECT_TRUE(Backoff.MayTry("10.0.0.1", 0, Wait));
    EXPECT_EQ(Backoff.GetFailures("10.0.0.1"), 0u);
}

TEST(AddressBackoff, TableStaysBoundedAndForgetsQuietAddresses)
{
    CAddressBackoff Backoff;
    for (size_t Address = 0; Address < CAddressBackoff::kMaxAddresses * 2; ++Address)
        Backoff.Fail("10.1." + std::to_string(Address), Address);
    EXPECT_EQ(Backoff.GetFailures("10.1.0"), 0u); // the oldest went first
    EXPECT_EQ(Backoff.GetFailures("10.1." + std::to_string(CAddressBackoff::kMaxAddresses * 2 - 1)), 1u);
    Backoff.Fail("10.2.0.1", CAddressBackoff::kForgetMs * 3);
    EXPECT_EQ(Backoff.GetFailures("10.1." + std::to_string(CAddressBackoff::kMaxAddresses * 2 - 1)), 0u);
}
} // namespace
