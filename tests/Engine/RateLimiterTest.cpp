// CRateLimiter: a burst passes, then the rate holds; keys are apart; a reset key starts full; rate
// 0 is no limit.
#include <gtest/gtest.h>

#include "Engine/RateLimiter.h"

using namespace Tarnwell3D;

namespace
{
size_t TakeMany(CRateLimiter& Limiter, size_t Key, int Count, uint64_t NowMs)
{
    size_t Taken = 0;
    for (int Index = 0; Index < Count; ++Index)
        Taken += Limiter.Take(Key, NowMs) ? 1 : 0;
    return Taken;
}

TEST(RateLimiter, ABurstPassesThenTheRateHolds)
{
    CRateLimiter Limiter(4);
    Limiter.SetRate(5, 10);
    EXPECT_EQ(TakeMany(Limiter, 0, 100, 1000), 10u);
    EXPECT_EQ(TakeMany(Limiter, 0, 100, 1200), 1u);   // 0.2 s brings one token
    EXPECT_EQ(TakeMany(Limiter, 0, 100, 2200), 5u);   // a second brings five
    EXPECT_EQ(TakeMany(Limiter, 0, 100, 99000), 10u); // a quiet spell refills no more than the burst
    EXPECT_EQ(TakeMany(Limiter, 1, 100, 99000), 10u); // another key has its own bucket
}

TEST(RateLimiter, AResetKeyStartsFull)
{
    CRateLimiter Limiter(2);
    Limiter.SetRate(1, 2);
    TakeMany(Limiter, 1, 10, 0);
    Limiter.Reset(1);
    EXPECT_EQ(TakeMany(Limiter, 1, 10, 0), 2u);
}

TEST(RateLimiter, RateZeroIsNoLimitAndUnknownKeysAreRefused)
{
    CRateLimiter Limiter(1);
    EXPECT_EQ(TakeMany(Limiter, 0, 1000, 0), 1000u);
    Limiter.SetRate(1, 1);
    EXPECT_FALSE(Limiter.Take(5, 0));
}
} // namespace
