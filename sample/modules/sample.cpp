// An example native module: the namespace "sample" with a function (add), a read-only property
// (greeting) and a class (Counter: constructor, method increment, property value). Built against
// the public headers only, like any module written outside the server's sources.
#include <Engine/TarnwellModule.h>

#include <new>

using namespace Tarnwell3D;

const char* MODULE_NAME = "sample";

namespace
{

struct tCounter
{
    int32_t m_Value;
};

// The module's state, created by RegisterModule and freed by UnregisterModule.
struct tSampleModule
{
    IReflectedClass* m_pCounterClass = nullptr;
    IModuleInterface* m_pModule = nullptr;
};

// sample.add(a, b): the sum of two integers.
bool Add(INativeState* state, int, void*)
{
    int32_t a = 0;
    int32_t b = 0;
    if (state->CheckInt32(0, &a) != RESULT_OK || state->CheckInt32(1, &b) != RESULT_OK)
        return false; // the state has reported which argument was wrong
    state->ReturnInt32(a + b);
    return true;
}

bool GetGreeting(INativeState* state, int, void*)
{
    state->ReturnStringZ("hello from a module");
    return true;
}

// The counter behind `this`, or null after reporting the error.
tCounter* GetCounter(INativeState* state, tSampleModule* sample)
{
    TarnwellPtr<IBaseObject> object;
    if (state->CheckThis(&object, sample->m_pCounterClass) != RESULT_OK)
        return nullptr;
    return static_cast<tCounter*>(object->GetPrivate());
}

void FreeCounter(IBaseObject* object, void*)
{
    delete static_cast<tCounter*>(object->GetPrivate());
}

// sample.Counter([start]): a new counter object.
bool ConstructCounter(INativeState* state, int argumentCount, void* user)
{
    tSampleModule* sample = static_cast<tSampleModule*>(user);
    int32_t start = 0;
    if (argumentCount > 0 && state->CheckInt32(0, &start) != RESULT_OK)
        return false;
    TarnwellPtr<IBaseObject> object;
    if (sample->m_pModule->CreateInstance(IBaseObject::ID, object.AsOut()) != RESULT_OK)
        return state->SetError("Cannot create a counter");
    tCounter* counter = new (std::nothrow) tCounter{start};
    if (!counter)
        return state->SetError("Out of memory.");
    object->SetPrivate(counter);
    object->AddDestructor(&FreeCounter, nullptr);
    object->AssignClass(sample->m_pCounterClass);
    state->ReturnObject(object.Get());
    return true;
}

// counter.increment([step]): adds the step (1 by default) and returns the new value.
bool Increment(INativeState* state, int argumentCount, void* user)
{
    tCounter* counter = GetCounter(state, static_cast<tSampleModule*>(user));
    int32_t step = 1;
    if (!counter || (argumentCount > 0 && state->CheckInt32(0, &step) != RESULT_OK))
        return false;
    counter->m_Value += step;
    state->ReturnInt32(counter->m_Value);
    return true;
}

bool GetValue(INativeState* state, int, void* user)
{
    tCounter* counter = GetCounter(state, static_cast<tSampleModule*>(user));
    if (!counter)
        return false;
    state->ReturnInt32(counter->m_Value);
    return true;
}

bool SetValue(INativeState* state, int, void* user)
{
    tCounter* counter = GetCounter(state, static_cast<tSampleModule*>(user));
    return counter && state->CheckInt32(0, &counter->m_Value) == RESULT_OK;
}

} // namespace

extern "C" void* RegisterModule(IReflectedNamespace* moduleNamespace, IModuleInterface* module)
{
    uint32_t major = 0;
    uint32_t minor = 0;
    if (!moduleNamespace || module->GetAPIVersion(major, minor) != RESULT_OK || major != 1)
    {
        module->SetError("the sample module needs version 1 of the module interface");
        return nullptr;
    }
    tSampleModule* sample = new tSampleModule;
    sample->m_pModule = module;
    const uint8_t kStringType = 2; // the argument kind of a string, for the documentation
    const uint8_t kIntegerType = 4;
    if (moduleNamespace->RegisterFunction("add", "ii", &Add, nullptr) != RESULT_OK ||
        moduleNamespace->AddProperty(nullptr, "greeting", kStringType, &GetGreeting, nullptr) != RESULT_OK ||
        moduleNamespace->NewClass(&sample->m_pCounterClass, "Counter", nullptr) != RESULT_OK ||
        sample->m_pCounterClass->RegisterConstructor("|i", &ConstructCounter, sample) != RESULT_OK ||
        sample->m_pCounterClass->RegisterFunction("increment", "t|i", &Increment, sample) != RESULT_OK ||
        sample->m_pCounterClass->AddProperty(sample, "value", kIntegerType, &GetValue, &SetValue) != RESULT_OK)
    {
        module->SetError("the sample module could not register its entries");
        if (sample->m_pCounterClass)
            sample->m_pCounterClass->Release();
        delete sample;
        return nullptr;
    }
    module->AddRef(); // kept for CreateInstance in the constructor
    module->Log(3, "sample module registered");
    return sample;
}

extern "C" void UnregisterModule(void* context)
{
    tSampleModule* sample = static_cast<tSampleModule*>(context);
    sample->m_pCounterClass->Release();
    sample->m_pModule->Release();
    delete sample;
}
