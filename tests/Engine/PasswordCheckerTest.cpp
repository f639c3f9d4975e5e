// CPasswordChecker: answers come back by ticket in submission order, the queue is bounded, and
// the submitting thread is never the one that checks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Engine/PasswordChecker.h"

using namespace Tarnwell3D;

namespace
{
std::vector<CPasswordChecker::tResult> WaitForResults(CPasswordChecker& Checker, size_t Count)
{
    std::vector<CPasswordChecker::tResult> Results;
    for (int Wait = 0; Wait < 3000 && Results.size() < Count; ++Wait)
    {
        for (const CPasswordChecker::tResult& Result : Checker.TakeResults())
            Results.push_back(Result);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Results;
}

TEST(PasswordChecker, AnswersEachTicket)
{
    CSecurePassword Password;
    Password.SetPassword("s3cret");
    CPasswordChecker Checker;
    ASSERT_TRUE(Checker.Submit(7, Password, "wrong"));
    ASSERT_TRUE(Checker.Submit(8, Password, "s3cret"));
    const auto Results = WaitForResults(Checker, 2);
    ASSERT_EQ(Results.size(), 2u);
    EXPECT_EQ(Results[0].m_Ticket, 7u);
    EXPECT_FALSE(Results[0].m_bAccepted);
    EXPECT_EQ(Results[1].m_Ticket, 8u);
    EXPECT_TRUE(Results[1].m_bAccepted);
    EXPECT_FALSE(Checker.IsBusy());
}

TEST(PasswordChecker, SubmitReturnsBeforeTheCheckAndTheQueueIsBounded)
{
    CSecurePassword Password;
    Password.SetPassword("s3cret");
    CPasswordChecker Checker;
    size_t Accepted = 0;
    for (size_t Guess = 0; Guess < CPasswordChecker::kMaxWaiting * 2; ++Guess)
        Accepted += Checker.Submit(Guess, Password, "guess") ? 1 : 0;
    // Every submission returned at once: the checks were still running, and only a bounded number
    // (those waiting plus the one in hand) were taken.
    EXPECT_TRUE(Checker.IsBusy());
    EXPECT_LE(Accepted, CPasswordChecker::kMaxWaiting + 1);
    EXPECT_GE(Accepted, CPasswordChecker::kMaxWaiting);
}
} // namespace
