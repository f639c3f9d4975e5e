// The system library: clock, time, date, getenv, system, remove and rename for scripts.
#include "Squirrel/sqstdsystem.h"

#include "Squirrel/stdlib/LibSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
SQInteger SystemGetEnv(HSQUIRRELVM v)
{
    const char* name = nullptr;
    sq_getstring(v, 2, &name);
    // Pushing null for an unset variable lets scripts tell it apart from one set to an empty
    // string.
    if (const char* value = std::getenv(name))
        sq_pushstring(v, value, -1);
    else
        sq_pushnull(v);
    return 1;
}

SQInteger SystemSystem(HSQUIRRELVM v)
{
    const char* command = nullptr;
    sq_getstring(v, 2, &command);
    // The raw return value of std::system is handed back; its meaning is defined by the platform.
    sq_pushinteger(v, std::system(command));
    return 1;
}

SQInteger SystemClock(HSQUIRRELVM v)
{
    // Processor time in seconds as a float, not wall-clock time.
    sq_pushfloat(v, SQFloat(double(std::clock()) / CLOCKS_PER_SEC));
    return 1;
}

SQInteger SystemTime(HSQUIRRELVM v)
{
    sq_pushinteger(v, SQInteger(std::time(nullptr)));
    return 1;
}

SQInteger SystemRemove(HSQUIRRELVM v)
{
    const char* path = nullptr;
    sq_getstring(v, 2, &path);
    // Failure is raised as a script error instead of a false return; success returns nothing.
    if (std::remove(path) != 0)
        return sq_throwerror(v, "remove() failed");
    return 0;
}

SQInteger SystemRename(HSQUIRRELVM v)
{
    const char* from = nullptr;
    const char* to = nullptr;
    sq_getstring(v, 2, &from);
    sq_getstring(v, 3, &to);
    if (std::rename(from, to) != 0)
        return sq_throwerror(v, "rename() failed");
    return 0;
}

void SetIntegerSlot(HSQUIRRELVM v, const char* name, SQInteger value)
{
    // Key and value go above the table at -3. sq_newslot pops both, so the table stays on top for
    // the next slot.
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_newslot(v, -3, SQFalse);
}

SQInteger SystemDate(HSQUIRRELVM v)
{
    SQInteger seconds = 0;
    SQInteger format = 'l';
    // Both arguments are optional, defaulting to the current time and 'l'.
    if (!GetOptionalInteger(v, 2, SQInteger(std::time(nullptr)), seconds))
        return sq_throwerror(v, "integer time expected");
    if (!GetOptionalInteger(v, 3, 'l', format))
        return sq_throwerror(v, "invalid date format");
    // any format but 'u' means local time, as in the stock library
    const time_t when = time_t(seconds);
    struct tm parts = {};
    // The _r forms fill the local parts instead of a shared static buffer. A null return means the
    // time cannot be represented.
    if (!(format == 'u' ? gmtime_r(&when, &parts) : localtime_r(&when, &parts)))
        return sq_throwerror(v, "time out of range");
    sq_newtable(v);
    SetIntegerSlot(v, "sec", parts.tm_sec);
    SetIntegerSlot(v, "min", parts.tm_min);
    SetIntegerSlot(v, "hour", parts.tm_hour);
    SetIntegerSlot(v, "day", parts.tm_mday);
    // tm_mon counts from 0, so January is 0. The year is stored in full: tm_year 100 becomes 2000.
    SetIntegerSlot(v, "month", parts.tm_mon);
    SetIntegerSlot(v, "year", SQInteger(parts.tm_year) + 1900);
    SetIntegerSlot(v, "wday", parts.tm_wday);
    SetIntegerSlot(v, "yday", parts.tm_yday);
    return 1;
}

// -1 allows date() with no arguments. The other entries require exactly the listed count, `this`
// included.
const SQRegFunction kSystemGlobals[] = {
    {"getenv", SystemGetEnv, 2, ".s"},  {"system", SystemSystem, 2, ".s"}, {"clock", SystemClock, 1, nullptr},
    {"time", SystemTime, 1, nullptr},   {"date", SystemDate, -1, ".nn"},   {"remove", SystemRemove, 2, ".s"},
    {"rename", SystemRename, 3, ".ss"}, {nullptr, nullptr, 0, nullptr},
};
} // namespace

SQRESULT sqstd_register_systemlib(HSQUIRRELVM v)
{
    return RegisterFunctions(v, kSystemGlobals);
}
