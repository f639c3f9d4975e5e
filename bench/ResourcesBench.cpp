// The resource lifecycle with 200 small Lua resources on disk: a full refresh (scan and reload of
// every meta.xml), then starting and stopping all of them. Reported per whole round of 200.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Engine/Context.h"
#include "Engine/MountedPath.h"
#include "LuaScripting/LuaScripting.h"
#include "Scripting/ResourceMgr.h"

using namespace Tarnwell3D;

namespace
{
constexpr int kResources = 200;

// A temporary server folder holding kResources resources, each one Lua script that adds a
// command and an event handler, and a file system over it. Logging goes to /dev/null.
class CResourceFarm
{
public:
    CResourceFarm()
    {
        char Pattern[] = "/tmp/brindle-bench-XXXXXX";
        m_Folder = mkdtemp(Pattern);
        for (int i = 0; i < kResources; ++i)
        {
            const std::string Folder = m_Folder + "/resources/r" + std::to_string(i);
            std::system(("mkdir -p " + Folder).c_str());
            std::ofstream(Folder + "/meta.xml")
                << "<meta><script src=\"main.lua\" type=\"server\" language=\"lua\"/></meta>";
            std::ofstream(Folder + "/main.lua")
                << "local count = 0\n"
                   "addCommandHandler('c"
                << i
                << "', function() count = count + 1 end)\n"
                   "addEventHandler('OnResourceStart', function(event, resource) count = count + 1 end)\n";
        }
        m_FileSystem.Mount(new CMountedPath(m_Folder.c_str()));
        m_pNull = fopen("/dev/null", "w");
        m_Context.SetConsole(m_pNull);
        m_Scripting.AddVM(CLuaScripting::GetId(), new CLuaScripting(&m_Scripting));
        m_Mgr.RegisterFunctions();
        m_Scripting.DefineAllClasses();
    }
    ~CResourceFarm()
    {
        m_Mgr.ClearAllResources();
        m_Context.SetConsole(stdout);
        fclose(m_pNull);
        std::system(("rm -rf " + m_Folder).c_str());
    }

    CResourceMgr& Manager() { return m_Mgr; }

private:
    Context m_Context;
    FILE* m_pNull = nullptr;
    std::string m_Folder;
    CFileSystem m_FileSystem;
    CScripting m_Scripting{&m_Context};
    CResourceMgr m_Mgr{&m_FileSystem, &m_Scripting};
};

void BM_RefreshResources(benchmark::State& State)
{
    CResourceFarm Farm;
    for (auto _ : State)
        Farm.Manager().RefreshResources(false);
    State.counters["resources"] = static_cast<double>(Farm.Manager().GetResourceCount());
}
BENCHMARK(BM_RefreshResources)->Unit(benchmark::kMillisecond);

void BM_StartAndStopResources(benchmark::State& State)
{
    CResourceFarm Farm;
    Farm.Manager().RefreshResources(false);
    for (auto _ : State)
    {
        for (CResource* pResource : Farm.Manager().GetResources())
            pResource->Start();
        for (CResource* pResource : Farm.Manager().GetResources())
            pResource->Stop(false);
    }
}
BENCHMARK(BM_StartAndStopResources)->Unit(benchmark::kMillisecond);

// Start alone and stop alone, each round beginning from the other state (set up untimed).
void BM_StartResources(benchmark::State& State)
{
    CResourceFarm Farm;
    Farm.Manager().RefreshResources(false);
    for (auto _ : State)
    {
        for (CResource* pResource : Farm.Manager().GetResources())
            pResource->Start();
        State.PauseTiming();
        for (CResource* pResource : Farm.Manager().GetResources())
            pResource->Stop(false);
        State.ResumeTiming();
    }
}
BENCHMARK(BM_StartResources)->Unit(benchmark::kMillisecond);

void BM_StopResources(benchmark::State& State)
{
    CResourceFarm Farm;
    Farm.Manager().RefreshResources(false);
    for (auto _ : State)
    {
        State.PauseTiming();
        for (CResource* pResource : Farm.Manager().GetResources())
            pResource->Start();
        State.ResumeTiming();
        for (CResource* pResource : Farm.Manager().GetResources())
            pResource->Stop(false);
    }
}
BENCHMARK(BM_StopResources)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
