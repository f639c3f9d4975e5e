// Runs arbitrary bytes as the Squirrel file of a resource: one engine for the process, a fresh
// environment per input with the test natives and classes to call, a 50 ms time budget so that
// loops end, a kept closure called after its script returned, and a collection every input so
// that release hooks run. Script errors are expected; crashes, hangs and leaks are not.
#include <cstddef>
#include <cstdint>

#include "Engine/MemoryStream.h"
#include "SquirrelScripting/SqEnvironment.h"
#include "fuzz/QuietContext.h"
#include "tests/Scripting/ScriptTestNatives.h"

using namespace Tarnwell3D;

namespace
{

struct tFuzzEngine
{
    tFuzzEngine()
    {
        UseQuietContext();
        RegisterScriptTestNatives(m_Scripting, &m_Stored, &m_pEnvironment);
        m_Scripting.GetBudget().SetTimeout(50);
        m_pVM = new CSqScripting(&m_Scripting);
        m_Scripting.AddVM(CSqScripting::GetId(), m_pVM);
        m_Scripting.DefineAllClasses();
    }

    CScripting m_Scripting{nullptr};
    CSqScripting* m_pVM;
    Strong<CArgument> m_Stored;
    CScriptEnvironment* m_pEnvironment = nullptr; // null once a script destroyed it
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tFuzzEngine* s_pEngine = new tFuzzEngine(); // lives for the process, like the server's
    s_pEngine->m_pEnvironment = s_pEngine->m_pVM->CreateEnvironment(nullptr, "fuzz");
    if (!s_pEngine->m_pEnvironment)
        return 0;
    CMemoryStream source(data, size);
    s_pEngine->m_pEnvironment->DoFile(&source, "fuzz.nut");
    if (s_pEngine->m_Stored && s_pEngine->m_Stored->IsFunction() && s_pEngine->m_Stored->ToFunction())
    {
        CArgumentArray arguments;
        arguments.AddNumber(int32_t(1));
        s_pEngine->m_Stored->ToFunction()->Call(arguments, nullptr);
    }
    s_pEngine->m_Stored.Reset();
    if (s_pEngine->m_pEnvironment)
        s_pEngine->m_pEnvironment->Destroy();
    s_pEngine->m_pVM->CollectGarbage();
    return 0;
}
