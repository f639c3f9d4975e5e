// The start of the sample free-roam game mode in each language, from the repository's
// sample/resources with the three script engines installed: one iteration starts the resource
// (its environments, its script, OnResourceStart); the stop between iterations is not timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Engine/Context.h"
#include "Engine/MountedPath.h"
#include "JSScripting/JSScripting.h"
#include "LuaScripting/LuaScripting.h"
#include "Scripting/ResourceMgr.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Tarnwell3D;

namespace
{
const char* const kGameModes[] = {"freeroam", "freeroam_js", "freeroam_squirrel"};

void BM_StartSampleGameMode(benchmark::State& State)
{
    Context Engine;
    FILE* pNull = fopen("/dev/null", "w");
    Engine.SetConsole(pNull);
    // A copy of the sample: the game modes write their statistics database beside their scripts.
    char Folder[] = "/tmp/brindle-sample-XXXXXX";
    if (mkdtemp(Folder) == nullptr ||
        std::system(("cp -r '" BRINDLE_SOURCE_DIR "/sample/.' '" + std::string(Folder) + "/'").c_str()) != 0)
    {
        State.SkipWithError("cannot copy the sample");
        return;
    }
    {
        CFileSystem FileSystem;
        FileSystem.Mount(new CMountedPath(Folder));
        CScripting Scripting(&Engine);
        Scripting.AddVM(CLuaScripting::GetId(), new CLuaScripting(&Scripting));
        Scripting.AddVM(CJSScripting::GetId(), new CJSScripting(&Scripting));
        Scripting.AddVM(CSqScripting::GetId(), new CSqScripting(&Scripting));
        CResourceMgr Mgr(&FileSystem, &Scripting);
        Mgr.RegisterFunctions();
        Scripting.DefineAllClasses();
        Mgr.RefreshResources(false);
        CResource* pGameMode = Mgr.FindResourceByName(kGameModes[State.range(0)]);
        if (pGameMode == nullptr)
        {
            State.SkipWithError("sample game mode not found");
            return;
        }
        for (auto _ : State)
        {
            if (!pGameMode->Start())
                State.SkipWithError("the game mode did not start");
            State.PauseTiming();
            pGameMode->Stop(false);
            State.ResumeTiming();
        }
        State.SetLabel(kGameModes[State.range(0)]);
        Mgr.ClearAllResources();
    }
    Engine.SetConsole(stdout);
    fclose(pNull);
    std::system(("rm -rf '" + std::string(Folder) + "'").c_str());
}
BENCHMARK(BM_StartSampleGameMode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
