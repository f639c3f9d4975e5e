// CGameClock: the game world's time of day (day, hour, minute and the progress through the
// minute in thousandths) and how many real seconds one game minute lasts. Part of the world
// (CWorld), which advances it once per main-loop pass; main thread only.
#pragma once

#include <cstdint>

class CGameClock
{
public:
    // Thousandths of a game minute.
    static constexpr double kFractionPerMinute = 1000.0;

    // Advances the clock by a frame of that many real seconds. A negative or non-finite frame, or a
    // minute duration that is not a positive finite number, leaves the clock where it is.
    void Process(double FrameSeconds);

    int32_t GetDay() const { return m_Day; }
    uint8_t GetHour() const { return m_Hour; }
    uint8_t GetMinute() const { return m_Minute; }
    double GetMinuteFraction() const { return m_MinuteFraction; }
    double GetMinuteDuration() const { return m_MinuteDuration; }
    // Whole seconds into the current minute.
    int32_t GetSecond() const;

    void SetDay(int32_t Day) { m_Day = Day; }
    // Any integer: the value is taken modulo its range (floored, so -1 hour is 23 of the day
    // before) and what overflows carries into the next larger unit.
    void SetHour(int64_t Hour);
    void SetMinute(int64_t Minute);
    // Seconds into the minute; whole minutes beyond it carry over.
    void SetSecond(double Second);
    void SetMinuteDuration(double Seconds) { m_MinuteDuration = Seconds; }
    // The minute duration as whole milliseconds for the wire: 0 for a duration that is not a
    // positive number, the largest 32-bit value for one beyond it.
    uint32_t GetMinuteDurationMs() const;

private:
    // Adds whole minutes (any sign), carrying into hours and days.
    void AddMinutes(int64_t Minutes);
    void AddHours(int64_t Hours);

    int32_t m_Day = 0;
    uint8_t m_Hour = 0;
    uint8_t m_Minute = 0;
    double m_MinuteFraction = 0;
    double m_MinuteDuration = 1.0;
};
