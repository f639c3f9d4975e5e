// OS: the engine's few operating-system services: the monotonic counter and millisecond ticks, sleeping,
// shared-object loading, the executable's folder, the platform name and the interrupt (SIGINT) handler.
// Initialised once (lazily, or by the entry) and never torn down; every function may be called from any
// thread. sigint_handler touches only lock-free atomics and whatever the quit function does.
#pragma once

#include <cstdint>
#include <string>

namespace Tarnwell3D
{
namespace OS
{

using QuitFunction = void (*)();

// Picks the counter: CLOCK_MONOTONIC_RAW in nanoseconds, or the time of day in microseconds without it,
// and notes the start. Later calls do nothing; every function below runs it first.
void Initialise();

uint64_t GetPerformanceCounter();
uint64_t GetPerformanceFrequency(); // counter ticks per second

// `count` counter ticks in milliseconds, exact for every 64-bit count (no intermediate product
// overflows); 0 if `frequency` is 0.
uint64_t CountToMilliseconds(uint64_t count, uint64_t frequency);

// Milliseconds since Initialise(). 64 bits: it does not wrap in the life of any process.
uint64_t GetTicks();

// For deadlines kept in 32 bits: true when `now` has reached `deadline`, correct across the wrap of
// the 32-bit count as long as the two are less than 2^31 ms (about 24 days) apart.
inline bool IsDeadlineReached(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

// Sleeps at least `milliseconds`, resuming after interruptions by signals.
void Delay(unsigned milliseconds);

// A shared object opened with every symbol bound now, or null on failure.
void* LoadObject(const char* path);
// `name` in `object`, or else "_" followed by `name`; null when neither exists.
void* LoadFunction(void* object, const char* name);
// Closes `object`; null is ignored.
void UnloadObject(void* object);

const char* GetPlatform(); // "Linux"
unsigned GetModState();    // keyboard modifiers: the server has no keyboard, always 0

// The folder of the running executable with its trailing "/", or empty when /proc cannot tell.
std::string GetExecutableFolder();

// Sets the function the next interrupt calls and installs sigint_handler for SIGINT. The function runs
// inside the signal handler, so it must be async-signal-safe (Signalable::Signal() is). Returns false
// if the handler could not be installed.
bool InstallInterruptHandler(QuitFunction quit);

} // namespace OS

// Calls the quit function once: the first interrupt asks the server to stop, later ones do nothing.
void sigint_handler(int signal);

} // namespace Tarnwell3D
