// CGameClock: advancing the time of day by the frame length and the setters that carry any value
// into the larger units with floored division, so negative values count backwards.
#include "Server/World/GameClock.h"

#include <cmath>

namespace
{
constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kHoursPerDay = 24;

// Floored division and remainder: -1 over 24 is -1 remainder 23.
int64_t FloorDiv(int64_t Value, int64_t Divisor)
{
    int64_t Quotient = Value / Divisor;
    if (Value % Divisor != 0 && (Value < 0) != (Divisor < 0))
        --Quotient;
    return Quotient;
}

int64_t FloorMod(int64_t Value, int64_t Divisor)
{
    return Value - FloorDiv(Value, Divisor) * Divisor;
}
} // namespace

void CGameClock::Process(double FrameSeconds)
{
    if (!std::isfinite(FrameSeconds) || FrameSeconds < 0 || !std::isfinite(m_MinuteDuration) || m_MinuteDuration <= 0)
        return;
    const double Fraction = m_MinuteFraction + FrameSeconds / m_MinuteDuration * kFractionPerMinute;
    if (!std::isfinite(Fraction))
        return;
    const double WholeMinutes = std::floor(Fraction / kFractionPerMinute);
    m_MinuteFraction = std::fmod(Fraction, kFractionPerMinute);
    // Whole days are taken out first, so even an absurd frame cannot overflow the minute count.
    const double MinutesPerDay = double(kMinutesPerHour * kHoursPerDay);
    const double Days = std::floor(WholeMinutes / MinutesPerDay);
    m_Day = static_cast<int32_t>(static_cast<int64_t>(m_Day) + static_cast<int64_t>(std::fmod(Days, 4294967296.0)));
    AddMinutes(static_cast<int64_t>(WholeMinutes - Days * MinutesPerDay));
}

int32_t CGameClock::GetSecond() const
{
    return static_cast<int32_t>(m_MinuteFraction / kFractionPerMinute * 60.0);
}

void CGameClock::AddHours(int64_t Hours)
{
    const int64_t Total = m_Hour + Hours;
    m_Hour = static_cast<uint8_t>(FloorMod(Total, kHoursPerDay));
    m_Day = static_cast<int32_t>(m_Day + FloorDiv(Total, kHoursPerDay));
}

void CGameClock::AddMinutes(int64_t Minutes)
{
    const int64_t Total = m_Minute + Minutes;
    m_Minute = static_cast<uint8_t>(FloorMod(Total, kMinutesPerHour));
    AddHours(FloorDiv(Total, kMinutesPerHour));
}

void CGameClock::SetHour(int64_t Hour)
{
    m_Hour = 0;
    AddHours(Hour);
}

void CGameClock::SetMinute(int64_t Minute)
{
    m_Minute = 0;
    AddMinutes(Minute);
}

void CGameClock::SetSecond(double Second)
{
    const double Thousandths = std::trunc(Second / 60.0 * kFractionPerMinute);
    if (!std::isfinite(Thousandths) || std::fabs(Thousandths) > 9.0e15)
        return; // no clock position could follow from it
    const int64_t Whole = static_cast<int64_t>(Thousandths);
    const int64_t PerMinute = static_cast<int64_t>(kFractionPerMinute);
    m_MinuteFraction = static_cast<double>(FloorMod(Whole, PerMinute));
    AddMinutes(FloorDiv(Whole, PerMinute));
}

uint32_t CGameClock::GetMinuteDurationMs() const
{
    const double Ms = m_MinuteDuration * 1000.0;
    if (!(Ms > 0)) // NaN included
        return 0;
    if (Ms >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(Ms);
}
