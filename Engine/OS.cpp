// The operating-system services the engine needs (clock, sleep, shared objects, interrupt handler).
#include "Engine/OS.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace Tarnwell3D
{

namespace
{

struct tClock
{
    bool m_bUseCount; // the monotonic raw counter works; otherwise the time of day is read
    uint64_t m_ullTicksFrequency;
    uint64_t m_ullStartTicks;
};

uint64_t ReadCounter(bool useCount)
{
    if (useCount)
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
    }
    timeval now;
    gettimeofday(&now, nullptr);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_usec);
}

tClock ProbeClock()
{
    timespec probe;
    tClock clock;
    clock.m_bUseCount = clock_gettime(CLOCK_MONOTONIC_RAW, &probe) == 0;
    clock.m_ullTicksFrequency = clock.m_bUseCount ? 1000000000u : 1000000u;
    clock.m_ullStartTicks = ReadCounter(clock.m_bUseCount);
    return clock;
}

const tClock& GetClock()
{
    static const tClock s_Clock = ProbeClock(); // initialised once, safely, whichever thread comes first
    return s_Clock;
}

std::atomic<OS::QuitFunction> g_QuitProc{nullptr};
static_assert(std::atomic<OS::QuitFunction>::is_always_lock_free, "sigint_handler must stay async-signal-safe");

// The target of a /proc link, read into a buffer that doubles until the whole target fits.
bool ReadLink(const char* path, std::string& target)
{
    std::vector<char> buffer(64);
    for (;;)
    {
        ssize_t length = readlink(path, buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size())
        {
            target.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

namespace OS
{

void Initialise()
{
    GetClock();
}

uint64_t GetPerformanceCounter()
{
    return ReadCounter(GetClock().m_bUseCount);
}

uint64_t GetPerformanceFrequency()
{
    return GetClock().m_ullTicksFrequency;
}

uint64_t CountToMilliseconds(uint64_t count, uint64_t frequency)
{
    if (frequency == 0)
        return 0;
    // Whole seconds and the remainder apart: (count * 1000) would overflow after 213 days in nanoseconds.
    return (count / frequency) * 1000 + (count % frequency) * 1000 / frequency;
}

uint64_t GetTicks()
{
    const tClock& clock = GetClock();
    return CountToMilliseconds(ReadCounter(clock.m_bUseCount) - clock.m_ullStartTicks, clock.m_ullTicksFrequency);
}

void Delay(unsigned milliseconds)
{
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

void* LoadObject(const char* path)
{
    return dlopen(path, RTLD_NOW);
}

void* LoadFunction(void* object, const char* name)
{
    void* function = dlsym(object, name);
    if (function == nullptr)
        function = dlsym(object, ("_" + std::string(name)).c_str());
    return function;
}

void UnloadObject(void* object)
{
    if (object != nullptr)
        dlclose(object);
}

const char* GetPlatform()
{
    return "Linux";
}

unsigned GetModState()
{
    return 0;
}

std::string GetExecutableFolder()
{
    struct stat info;
    if (stat("/proc", &info) != 0)
        return std::string();
    std::string path;
    if (!ReadLink("/proc/self/exe", path))
    {
        char byProcess[64];
        snprintf(byProcess, sizeof(byProcess), "/proc/%llu/exe", static_cast<unsigned long long>(getpid()));
        if (!ReadLink(byProcess, path))
            return std::string();
    }
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool InstallInterruptHandler(QuitFunction quit)
{
    g_QuitProc.store(quit);
    struct sigaction action = {};
    action.sa_handler = &sigint_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a console read in progress goes on instead of failing
    return sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace OS

void sigint_handler(int)
{
    int savedErrno = errno;                               // the interrupted code may be about to read it
    OS::QuitFunction quit = g_QuitProc.exchange(nullptr); // the first interrupt takes it, later ones find null
    if (quit != nullptr)
        quit();
    errno = savedErrno;
}

} // namespace Tarnwell3D
