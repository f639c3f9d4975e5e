// The log tap: one guarded pointer, so a tap removed is never called afterwards.
#include "Engine/LogTap.h"

#include <mutex>

namespace Tarnwell3D
{

namespace
{
std::mutex g_TapMutex;
ILogTap* g_pTap = nullptr; // guarded by g_TapMutex
} // namespace

void SetLogTap(ILogTap* tap)
{
    std::lock_guard<std::mutex> lock(g_TapMutex);
    g_pTap = tap;
}

void RemoveLogTap(ILogTap* tap)
{
    std::lock_guard<std::mutex> lock(g_TapMutex);
    if (g_pTap == tap)
        g_pTap = nullptr;
}

void TapLogLine(eLogType type, const char* text)
{
    std::lock_guard<std::mutex> lock(g_TapMutex);
    if (g_pTap)
        g_pTap->OnLogLine(type, text);
}

} // namespace Tarnwell3D
