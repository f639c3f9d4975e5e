// Test modules that go wrong in one way each, chosen by FAULT when built: 1 registers and then
// reports an error, 2 throws, 3 registers one name twice, 4 exports no RegisterModule.
#include <Engine/TarnwellModule.h>

#include <stdexcept>

using namespace Tarnwell3D;

const char* MODULE_NAME = "faulty";

#if FAULT != 4
namespace
{

bool Leak(INativeState* state, int, void*)
{
    state->ReturnInt32(1);
    return true;
}

} // namespace

extern "C" void* RegisterModule(IReflectedNamespace* moduleNamespace, IModuleInterface* module)
{
    moduleNamespace->RegisterFunction("leak", "", &Leak, nullptr);
    IReflectedClass* leakedClass = nullptr;
    if (moduleNamespace->NewClass(&leakedClass, "Leaked", nullptr) == RESULT_OK)
        leakedClass->Release();
#if FAULT == 1
    module->SetError("no licence for this server");
#elif FAULT == 2
    throw std::runtime_error("registration blew up");
#elif FAULT == 3
    moduleNamespace->RegisterFunction("leak", "", &Leak, nullptr);
#endif
    (void)module;
    return nullptr;
}
#else
extern "C" TARNWELL_MODULE_EXPORT void* RegisterSomethingElse()
{
    return nullptr;
}
#endif
