// The world's script interface: its class gta.World, the clock under gta.time, the weather and
// the Shoreside Vale bridge under gta.
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Server/ScriptApi/ElementApi.h"
#include "Server/World/World.h"

using namespace Tarnwell3D;

namespace
{
// Each property registered in RegisterWorldNamespace carries the CWorld as its user pointer. This
// cast takes it back without a check.
CWorld* World(void* pUser)
{
    return static_cast<CWorld*>(pUser);
}

bool FunctionTimeGetHour(CNativeState* pState, int, void* pUser)
{
    // The hour is narrowed to int32_t before it reaches the script, matching the ARGUMENT_INTEGER
    // registration.
    pState->ReturnNumber(static_cast<int32_t>(World(pUser)->GetClock().GetHour()));
    return true;
}

// Any integer for an hour or a minute; it carries into the larger units and is sent this pass.
bool SetClockUnit(CNativeState* pState, void* pUser, void (CGameClock::*Set)(int64_t))
{
    // The argument is read as int64_t, so any script integer gets through to the clock setter. A
    // non-number returns false before the clock is touched.
    int64_t Value{};
    if (!pState->CheckNumber(0, Value))
        return false;
    (World(pUser)->GetClock().*Set)(Value);
    // The day setter leaves this flag out, so only hour, minute and second changes are marked for
    // sending.
    World(pUser)->MarkClockChanged();
    return true;
}

bool FunctionTimeSetHour(CNativeState* pState, int, void* pUser)
{
    // Hour and minute share one path through a member-function pointer. The only difference is
    // which CGameClock setter it calls.
    return SetClockUnit(pState, pUser, &CGameClock::SetHour);
}

bool FunctionTimeGetMinute(CNativeState* pState, int, void* pUser)
{
    pState->ReturnNumber(static_cast<int32_t>(World(pUser)->GetClock().GetMinute()));
    return true;
}

bool FunctionTimeSetMinute(CNativeState* pState, int, void* pUser)
{
    return SetClockUnit(pState, pUser, &CGameClock::SetMinute);
}

bool FunctionTimeGetSecond(CNativeState* pState, int, void* pUser)
{
    // The second goes back without conversion because it is fractional; it is registered as
    // ARGUMENT_FLOAT.
    pState->ReturnNumber(World(pUser)->GetClock().GetSecond());
    return true;
}

bool FunctionTimeSetSecond(CNativeState* pState, int, void* pUser)
{
    // The second is read as a double and kept fractional, unlike hour and minute.
    double Second{};
    if (!pState->CheckNumber(0, Second))
        return false;
    World(pUser)->GetClock().SetSecond(Second);
    World(pUser)->MarkClockChanged();
    return true;
}

bool FunctionTimeGetDay(CNativeState* pState, int, void* pUser)
{
    pState->ReturnNumber(World(pUser)->GetClock().GetDay());
    return true;
}

bool FunctionTimeSetDay(CNativeState* pState, int, void* pUser)
{
    int32_t Day = 0;
    if (!pState->CheckNumber(0, Day))
        return false;
    World(pUser)->GetClock().SetDay(Day); // clients do not show the day: nothing to send
    return true;
}

bool FunctionTimeGetMinuteDuration(CNativeState* pState, int, void* pUser)
{
    pState->ReturnNumber(World(pUser)->GetClock().GetMinuteDuration());
    return true;
}

bool FunctionTimeSetMinuteDuration(CNativeState* pState, int, void* pUser)
{
    double Seconds{};
    if (!pState->CheckNumber(0, Seconds))
        return false;
    // The duration is set through the world, not its clock, and the clock is not marked as changed
    // here.
    World(pUser)->SetMinuteDuration(Seconds);
    return true;
}

bool FunctionWorldGetWeather(CNativeState* pState, int, void* pUser)
{
    // The weather value is widened to int32_t for the script.
    pState->ReturnNumber(static_cast<int32_t>(World(pUser)->GetWeather()));
    return true;
}

// Any integer; the game knows only the low byte.
bool SetWeatherFromArgument(CNativeState* pState, void* pUser, bool bForced)
{
    // The argument is read as int64_t and then masked. For example, 256 & 0xFF gives 0, 511 gives
    // 255, and -1 gives 255 in two's complement.
    int64_t Weather{};
    if (!pState->CheckNumber(0, Weather))
        return false;
    World(pUser)->SetWeather(static_cast<uint8_t>(Weather & 0xFF), bForced);
    return true;
}

bool FunctionWorldSetWeather(CNativeState* pState, int, void* pUser)
{
    return SetWeatherFromArgument(pState, pUser, false);
}

bool FunctionWorldForceWeather(CNativeState* pState, int, void* pUser)
{
    // This setter differs from the weather property's setter only in passing bForced as true. The
    // property setter passes false.
    return SetWeatherFromArgument(pState, pUser, true);
}

bool FunctionWorldGetSSVBridgeEnabled(CNativeState* pState, int, void* pUser)
{
    pState->ReturnBoolean(World(pUser)->IsSSVBridgeEnabled());
    return true;
}

bool FunctionWorldSetSSVBridgeEnabled(CNativeState* pState, int, void* pUser)
{
    // bEnabled starts uninitialised, but it is read only after CheckBoolean has succeeded.
    bool bEnabled;
    if (!pState->CheckBoolean(0, bEnabled))
        return false;
    World(pUser)->SetSSVBridgeEnabled(bEnabled);
    return true;
}
} // namespace

void RegisterWorldNamespace(ReflectedNamespace* pGame, CWorld* pWorld)
{
    pWorld->SetReflectedClass(pGame->NewClass("World"));
    // The time properties sit in a child namespace of pGame but are bound to the same pWorld. That
    // is how World(pUser) finds the clock.
    ReflectedNamespace* pTime = pGame->AddNamespace("time");
    pTime->AddProperty(pWorld, "hour", ARGUMENT_INTEGER, FunctionTimeGetHour, FunctionTimeSetHour);
    pTime->AddProperty(pWorld, "minute", ARGUMENT_INTEGER, FunctionTimeGetMinute, FunctionTimeSetMinute);
    pTime->AddProperty(pWorld, "second", ARGUMENT_FLOAT, FunctionTimeGetSecond, FunctionTimeSetSecond);
    pTime->AddProperty(pWorld, "day", ARGUMENT_INTEGER, FunctionTimeGetDay, FunctionTimeSetDay);
    pTime->AddProperty(pWorld, "minuteDuration", ARGUMENT_FLOAT, FunctionTimeGetMinuteDuration,
                       FunctionTimeSetMinuteDuration);
    pGame->AddProperty(pWorld, "weather", ARGUMENT_INTEGER, FunctionWorldGetWeather, FunctionWorldSetWeather);
    // forceWeather is a plain function because it has no getter. Its single argument goes through
    // the same masking as the weather property.
    pGame->RegisterFunction("forceWeather", "i", FunctionWorldForceWeather, pWorld);
    pGame->AddProperty(pWorld, "ssvBridgeEnabled", ARGUMENT_BOOLEAN, FunctionWorldGetSSVBridgeEnabled,
                       FunctionWorldSetSSVBridgeEnabled);
}
