// The module interface as a module sees it: result codes, reference counts and cached wrappers,
// the one-result rule of module functions, function values, and taking a failed module's entries
// out of the reflection tree again.
#include "Scripting/ModuleInterface.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Engine/TarnwellModule.h"
#include "Engine/ArgumentInterface.h"
#include "Engine/ArgumentMap.h"
#include "Engine/ModuleNativeState.h"
#include "Engine/ModuleRegistration.h"
#include "Engine/ObjectInterface.h"
#include "Engine/ReflectionInterfaces.h"
#include "Scripting/InlineFunction.h"
#include "Scripting/NativeModules.h"
#include "Scripting/Scripting.h"
#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{

// Each test gets a fresh CScripting and a module interface created on it, so registrations and
// names never leak between tests.
class ModuleInterfaceTest : public testing::Test
{
protected:
    // m_Scripting is declared before m_pModule, so it is already constructed when its address is
    // handed to the new module interface.
    ModuleInterfaceTest() : m_pModule(new CModuleInterface(&m_Scripting, nullptr)) {}
    // The release runs in the destructor body, before any member is destroyed, so the module's
    // last reference goes while m_Scripting is still alive.
    ~ModuleInterfaceTest() override { m_pModule->Release(); }

    // Calls a module function as a binding would and returns its first result (null for none).
    Strong<CArgument> CallModule(ModuleFunction callback, const CArgumentArray& arguments, bool& ok)
    {
        // Starts empty; whatever the callback returns lands here, and only the first value counts.
        CReturnValue results;
        CNativeState state(&m_Scripting, nullptr, &arguments, nullptr, &results);
        // "probe" is the name that shows up in the error text when a callback throws, as the
        // ThrowBecomesError case expects.
        ok = ScriptFunction("probe", "", callback).Call(&state, static_cast<int>(arguments.GetCount()), this);
        // Null when the callback returned nothing, which is what an empty expected text in the
        // frame cases checks for.
        return Strong<CArgument>(results.GetReturnArgument());
    }

    // Its Text() is searched for the line that a failed registration logs.
    CLogCapture m_Log;
    CScripting m_Scripting{nullptr};
    // Created with one reference, which the destructor gives back.
    CModuleInterface* m_pModule;
};

// Every wrapper answers its own id, refuses an unknown one with -5 and a null output, and refuses a
// null output with -6.
struct InterfaceCase
{
    const char* name;
    tUUID ownId;
    // Returns a wrapper holding exactly one reference for the caller; the reference counts in the
    // test start from that one.
    IUnknown* (*make)(CScripting* scripting);
};

// An id that none of the wrappers answer, used for every not-found case.
const tUUID kUnknownId{0x1234, 0x5678};

// Reads a result through ToNumber's out-parameter; the frame test uses it to print results that
// are neither strings nor booleans.
int32_t ToInteger(const CArgument* value)
{
    int32_t number = 0;
    value->ToNumber(number);
    return number;
}

// One factory per wrapper kind; each must hand back exactly one reference, so the counts 3, 2, 1
// and 0 in the test hold for all of them.
const InterfaceCase kInterfaceCases[] = {
    {"Module", IModuleInterface::ID,
     [](CScripting* s) -> IUnknown* { return static_cast<IModuleInterface*>(new CModuleInterface(s, nullptr)); }},
    {"Scripting", IScripting::ID,
     [](CScripting* s) -> IUnknown* { return static_cast<IScripting*>(new CScriptingInterface(s)); }},
    {"Namespace", IReflectedNamespace::ID,
     [](CScripting* s) -> IUnknown*
     { return static_cast<IReflectedNamespace*>(new CNamespaceInterface(s->GetGlobal())); }},
    {"Class", IReflectedClass::ID,
     [](CScripting* s) -> IUnknown*
     { return static_cast<IReflectedClass*>(new CClassInterface(s->GetFunctionClass())); }},
    {"Factory", IArgumentFactory::ID,
     [](CScripting*) -> IUnknown* { return static_cast<IArgumentFactory*>(new CArgumentFactory); }},
    {"Argument", IArgument::ID,
     [](CScripting*) -> IUnknown*
     { return static_cast<IArgument*>(CArgumentInterface::Adopt(new CArgumentInteger(1))); }},
    {"Object", IBaseObject::ID,
     [](CScripting*) -> IUnknown*
     {
         // The new object starts with the creator's single reference.
         CBaseObject* object = new CBaseObject;
         // The wrapper takes its own reference on the object, which brings the count to 2, as the
         // caching test shows.
         IBaseObject* wrapper = CObjectInterface::Get(object);
         // Dropping the creator's reference leaves the wrapper as the object's only owner, so its
         // one reference is the same starting point as the other cases.
         object->Release();
         return wrapper;
     }},
};

// Takes the module fixture as a base so that the factories get m_Scripting.
class InterfaceIdTest : public ModuleInterfaceTest, public testing::WithParamInterface<InterfaceCase>
{
};

TEST_P(InterfaceIdTest, AnswersOwnIdAndRefusesOthers)
{
    IUnknown* wrapper = GetParam().make(&m_Scripting);
    // Preset to a non-null value, so the next check proves that a failed lookup clears the output
    // rather than leaving it alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(wrapper->GetInterface(kUnknownId, &out), RESULT_NOT_FOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(wrapper->GetInterface(GetParam().ownId, nullptr), RESULT_NULL_POINTER);
    ASSERT_EQ(wrapper->GetInterface(GetParam().ownId, &out), RESULT_OK);
    // 1 from make, plus 1 from the successful GetInterface, plus this AddRef makes 3.
    EXPECT_EQ(wrapper->AddRef(), 3u); // the creator's, GetInterface's, this one
    // Releasing through the pointer GetInterface handed out lowers the same count, which shows the
    // same object was returned.
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 2u);
    EXPECT_EQ(wrapper->Release(), 1u);
    // This last release balances the reference that make handed over.
    EXPECT_EQ(wrapper->Release(), 0u);
}

// The generator turns each case's name into the test name, for example
// Wrappers/InterfaceIdTest.AnswersOwnIdAndRefusesOthers/Module.
INSTANTIATE_TEST_SUITE_P(Wrappers, InterfaceIdTest, testing::ValuesIn(kInterfaceCases),
                         [](const testing::TestParamInfo<InterfaceCase>& info) { return info.param.name; });

TEST_F(ModuleInterfaceTest, ObjectWrapperIsCachedAndKeepsItsObjectAlive)
{
    CBaseObject* object = new CBaseObject;
    IBaseObject* first = CObjectInterface::Get(object);
    IBaseObject* second = CObjectInterface::Get(object);
    // The second Get finds the wrapper cached on the object instead of making a new one.
    EXPECT_EQ(first, second);
    // Two wrapper references, yet the object gained only one, so the wrapper holds one object
    // reference however often Get returns it.
    EXPECT_EQ(object->GetRefCount(), 2); // the creator's and the one wrapper's
    first->Release();
    second->Release();
    // After the wrapper's last release the object's cache is empty, so a later Get would build a
    // fresh wrapper.
    EXPECT_EQ(object->GetInterfaceCache(), nullptr);
    // The wrapper gave back its object reference, leaving only the creator's.
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
}

TEST_F(ModuleInterfaceTest, DestructorRunsOnceWithThePrivateData)
{
    // Static because a capture-less lambda is needed to pass as a plain function pointer; reset to
    // 0 so that repeated runs start clean.
    static int s_Freed = 0;
    s_Freed = 0;
    TarnwellPtr<IBaseObject> object;
    // CreateInstance with the object id gives a new object wrapper, owned by the TarnwellPtr.
    ASSERT_EQ(m_pModule->CreateInstance(IBaseObject::ID, object.AsOut()), RESULT_OK);
    int payload = 7;
    // Points at a local, which is still in scope when the destructor reads it at Reset.
    object->SetPrivate(&payload);
    auto destructor = [](IBaseObject* dying, void*) { s_Freed = *static_cast<int*>(dying->GetPrivate()); };
    EXPECT_EQ(object->AddDestructor(destructor, nullptr), RESULT_OK);
    // A second AddDestructor on the same object is refused, which is why the test can expect
    // exactly one run.
    EXPECT_EQ(object->AddDestructor(destructor, nullptr), RESULT_NOT_SUPPORTED);
    // Drops the only reference; the destructor runs here and copies 7 out of the private data.
    object.Reset();
    EXPECT_EQ(s_Freed, 7);
}

// Results of the module interface's own operations.
struct ResultCase
{
    const char* name;
    // Runs one operation on the fixture's module and returns its code.
    Result (*run)(IModuleInterface* module);
    Result expected;
};

// Level 6 is accepted and 7 is out of range, so 6 is the highest log level a module may use.
const ResultCase kResultCases[] = {
    {"LogLevelSix", [](IModuleInterface* m) { return m->Log(6, "critical text"); }, RESULT_OK},
    {"LogLevelSeven", [](IModuleInterface* m) { return m->Log(7, "text"); }, RESULT_OUT_OF_RANGE},
    {"LogNullText", [](IModuleInterface* m) { return m->Log(3, nullptr); }, RESULT_NULL_POINTER},
    {"CreateUnknownInstance",
     [](IModuleInterface* m)
     {
         // Preset to null so that only the returned code matters.
         void* out = nullptr;
         return m->CreateInstance(kUnknownId, &out);
     },
     RESULT_NOT_FOUND},
    {"CreateInstanceNullOut", [](IModuleInterface* m) { return m->CreateInstance(IArgumentFactory::ID, nullptr); },
     RESULT_NULL_POINTER},
    {"GetScriptingNullOut", [](IModuleInterface* m) { return m->GetScripting(nullptr); }, RESULT_NULL_POINTER},
    {"SetInternalNameNull", [](IModuleInterface* m) { return m->SetInternalName(nullptr); }, RESULT_NULL_POINTER},
};

// Takes the module fixture as a base so that each case runs on a fresh m_pModule.
class ModuleResultTest : public ModuleInterfaceTest, public testing::WithParamInterface<ResultCase>
{
};

TEST_P(ModuleResultTest, GivesTheCode)
{
    EXPECT_EQ(GetParam().run(m_pModule), GetParam().expected);
}

// Names the cases as Operations/ModuleResultTest.GivesTheCode/<case name>.
INSTANTIATE_TEST_SUITE_P(Operations, ModuleResultTest, testing::ValuesIn(kResultCases),
                         [](const testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

TEST_F(ModuleInterfaceTest, VersionAndInternalName)
{
    uint32_t major = 0;
    uint32_t minor = 0;
    // The interface reports API version 1.1.
    EXPECT_EQ(m_pModule->GetAPIVersion(major, minor), RESULT_OK);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 1u);
    // The first name registers the module and creates a namespace of that name under the global
    // namespace.
    EXPECT_EQ(m_pModule->SetInternalName("mine"), RESULT_OK);
    // A module can be named only once; the second call is refused, sets the error text and creates
    // no "again" namespace.
    EXPECT_EQ(m_pModule->SetInternalName("again"), RESULT_REFUSED);
    EXPECT_STREQ(m_pModule->GetError(), "Module already registered");
    TarnwellPtr<IReflectedNamespace> own;
    // The module's own namespace carries the internal name set above.
    ASSERT_EQ(m_pModule->GetNamespace(&own), RESULT_OK);
    EXPECT_STREQ(own->GetName(), "mine");
    EXPECT_NE(m_Scripting.GetGlobal()->GetNamespace("mine"), nullptr);
    EXPECT_EQ(m_Scripting.GetGlobal()->GetNamespace("again"), nullptr);
}

TEST_F(ModuleInterfaceTest, WithoutNameTheSharedModuleNamespaceIsGiven)
{
    TarnwellPtr<IReflectedNamespace> shared;
    // With no internal name set, GetNamespace gives the shared namespace called "module".
    ASSERT_EQ(m_pModule->GetNamespace(&shared), RESULT_OK);
    EXPECT_STREQ(shared->GetName(), "module");
}

// The frame a module function sees: the one-result rule, argument access and unsupported kinds.
struct StateCase
{
    const char* name;
    // Called as (state, argument count, user data); its bool result decides whether the call
    // succeeds.
    ModuleFunction function;
    bool ok;
    // The expected text is empty when a successful call returns nothing.
    const char* expected; // the first result as text, or the error text when the call fails
};

// The calls get the arguments {4, null, "text"} (indices 0 to 2, argc 3), and the error texts
// number arguments from 1, so index 2 becomes "argument 3". ReturnNull does not use up the one
// result, because "v" replaces it. SetError's return value is the callback's result, so "bad %d"
// with argc 3 fails with "bad 3". A thrown exception becomes an error that names the function.
const StateCase kStateCases[] = {
    {"SecondReturnRefused",
     [](INativeState* s, int, void*)
     { return s->ReturnInt32(1) == RESULT_OK && s->ReturnInt32(2) == RESULT_ALREADY_RETURNED; },
     true, "1"},
    {"NullThenValue",
     [](INativeState* s, int, void*) { return s->ReturnNull() == RESULT_OK && s->ReturnStringZ("v") == RESULT_OK; },
     true, "v"},
    {"ArgumentPastEnd",
     [](INativeState* s, int, void*)
     {
         // Preset to null so the case can check that an index past the end leaves it untouched.
         IArgument* out = nullptr;
         // Returning a boolean afterwards proves the out-of-range lookup did not end the frame.
         return s->GetArgument(5, &out) == RESULT_OUT_OF_RANGE && out == nullptr && s->ReturnBoolean(true) == RESULT_OK;
     },
     true, "true"},
    {"NullArgument",
     [](INativeState* s, int, void*)
     {
         // Index 1 holds the null argument, and GetArgument reports it as out of range. No value
         // is returned, so the result is null.
         IArgument* out = nullptr;
         // The case passes only if a null argument is reported the same way as a missing one.
         return s->GetArgument(1, &out) == RESULT_OUT_OF_RANGE;
     },
     true, ""},
    {"CheckWrongKind",
     [](INativeState* s, int, void*)
     {
         // Index 2 is the string "text", so the integer check fails and sets the error.
         int32_t value = 0;
         // A failed check makes the callback return false, so the call fails with the check's
         // error text.
         return s->CheckInt32(2, &value) == RESULT_OK;
     },
     false, "Expected integer for argument 3"},
    {"CheckVector4DUnsupported",
     [](INativeState* s, int, void*)
     {
         // Index 0 holds the integer 4, so this error comes from Vector4D not being supported at
         // all, not from the argument's kind.
         float value[4];
         // Fails, and the error names "argument 1", which is index 0 counted from 1.
         return s->CheckVector4D(0, value) == RESULT_OK;
     },
     false, "Expected Vector4D for argument 1"},
    {"ThisMissing",
     [](INativeState* s, int, void*)
     {
         // CallModule builds the state with a null 'this', so the check cannot succeed.
         IBaseObject* self = nullptr;
         // The check fails and leaves "'this' is null" as the error text.
         return s->CheckThis(&self, nullptr) == RESULT_OK;
     },
     false, "'this' is null"},
    {"SetErrorFormats", [](INativeState* s, int argc, void*) { return s->SetError("bad %d", argc); }, false, "bad 3"},
    {"ThrowBecomesError", [](INativeState*, int, void*) -> bool { throw std::runtime_error("kaput"); }, false,
     "Module function probe threw: kaput"},
};

// Takes the module fixture as a base so that cases run through its CallModule helper.
class ModuleStateTest : public ModuleInterfaceTest, public testing::WithParamInterface<StateCase>
{
};

TEST_P(ModuleStateTest, CallGivesResultOrError)
{
    // The same three arguments for every case: integer 4 at index 0, null at index 1 and "text" at
    // index 2, so argc is 3.
    CArgumentArray arguments;
    arguments.AddNumber(int32_t{4});
    arguments.AddNull();
    arguments.AddString("text");
    bool ok = false;
    Strong<CArgument> result = CallModule(GetParam().function, arguments, ok);
    // On a mismatch, the error text is printed to show why the call went the way it did.
    ASSERT_EQ(ok, GetParam().ok) << g_szError;
    // A failed call is checked by its error text, an empty expectation by a null result, and
    // anything else by the result's text.
    if (!ok)
        EXPECT_STREQ(g_szError, GetParam().expected);
    else if (*GetParam().expected == '\0')
        EXPECT_EQ(result.Get(), nullptr);
    else
    {
        ASSERT_NE(result.Get(), nullptr);
        // Strings are compared as they are, booleans as "true" or "false", and anything else as a
        // decimal integer through ToInteger.
        std::string text = result->IsString()    ? result->ToString()
                           : result->IsBoolean() ? (result->ToBoolean() ? "true" : "false")
                                                 : std::to_string(ToInteger(result));
        EXPECT_EQ(text, GetParam().expected);
    }
}

// Names the cases as Frames/ModuleStateTest.CallGivesResultOrError/<case name>.
INSTANTIATE_TEST_SUITE_P(Frames, ModuleStateTest, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST_F(ModuleInterfaceTest, ValuesAnswerTheirContainerInterfaces)
{
    TarnwellPtr<IArgumentFactory> factory;
    ASSERT_EQ(m_pModule->CreateInstance(IArgumentFactory::ID, factory.AsOut()), RESULT_OK);
    TarnwellPtr<IArgument> map;
    // A dictionary value reports the type name "map".
    ASSERT_EQ(factory->CreateDictionary(&map), RESULT_OK);
    EXPECT_STREQ(map->GetTypeName(), "map");
    TarnwellPtr<IArray> notArray;
    // A value answers only the container interface of its own kind, so a map refuses IArray.
    EXPECT_EQ(map->GetInterface(IArray::ID, notArray.AsOut()), RESULT_NOT_FOUND);
    TarnwellPtr<IDictionary> dictionary;
    ASSERT_EQ(map->GetInterface(IDictionary::ID, dictionary.AsOut()), RESULT_OK);
    TarnwellPtr<IArgument> number;
    // 4000000000 is above the largest int32 (2147483647), so reading it back through ToUInt32
    // shows the value stays unsigned through storage.
    ASSERT_EQ(factory->CreateUInt32(&number, 4000000000u), RESULT_OK);
    EXPECT_EQ(dictionary->Set("big", number.Get()), RESULT_OK);
    TarnwellPtr<IArgument> readBack;
    ASSERT_EQ(dictionary->Get("big", &readBack), RESULT_OK);
    EXPECT_EQ(readBack->ToUInt32(), 4000000000u);
    // Removing a key that is not there is reported rather than ignored.
    EXPECT_EQ(dictionary->Remove("absent"), RESULT_NOT_FOUND);

    TarnwellPtr<IArgument> list;
    ASSERT_EQ(factory->CreateArray(&list), RESULT_OK);
    TarnwellPtr<IArray> array;
    ASSERT_EQ(list->GetInterface(IArray::ID, array.AsOut()), RESULT_OK);
    // The array is grown to 3, then Insert adds an element, then Resize(2) shrinks it, leaving
    // only indices 0 and 1.
    EXPECT_EQ(array->Resize(3), RESULT_OK);
    EXPECT_EQ(array->Insert(number.Get()), RESULT_OK);
    EXPECT_EQ(array->Resize(2), RESULT_OK);
    EXPECT_EQ(array->GetCount(), 2u);
    TarnwellPtr<IArgument> element;
    // Index 2 is past the end after the shrink.
    EXPECT_EQ(array->GetAt(2, &element), RESULT_OUT_OF_RANGE);
    TarnwellPtr<IArgument> vector;
    // Vector4D values cannot be created, which matches CheckVector4D being unsupported in the
    // frame cases.
    EXPECT_EQ(factory->CreateVector4D(&vector, nullptr), RESULT_NOT_SUPPORTED);

    // A stack value with a type tag for which the wrapper answers "unknown".
    CArgument unknownTag(30);
    // Built directly rather than through Adopt, around the local value.
    CArgumentInterface* unknown = new CArgumentInterface(&unknownTag);
    EXPECT_STREQ(unknown->GetTypeName(), "unknown");
    // Released while unknownTag is still in scope.
    unknown->Release();
}

TEST_F(ModuleInterfaceTest, FunctionValueCallsTheModuleCallback)
{
    TarnwellPtr<IArgumentFactory> factory;
    TarnwellPtr<IScripting> scripting;
    ASSERT_EQ(m_pModule->CreateInstance(IArgumentFactory::ID, factory.AsOut()), RESULT_OK);
    ASSERT_EQ(m_pModule->GetScripting(&scripting), RESULT_OK);
    // Reads an integer from index 0 and returns it doubled; the integer check fails when there is
    // no argument.
    auto doubler = [](INativeState* s, int, void*)
    {
        int32_t value = 0;
        return s->CheckInt32(0, &value) == RESULT_OK && s->ReturnInt32(value * 2) == RESULT_OK;
    };
    TarnwellPtr<IArgument> value;
    // Wraps the module callback as a function value tied to the scripting interface.
    ASSERT_EQ(factory->CreateFunction(&value, scripting.Get(), doubler, nullptr), RESULT_OK);
    TarnwellPtr<IFunction> function;
    // The value gives its callable IFunction interface through ToFunction.
    ASSERT_EQ(value->ToFunction(&function), RESULT_OK);

    // Function calls take their arguments and results as IArray containers, so both are built
    // through the factory and queried for IArray.
    TarnwellPtr<IArgument> argumentList;
    TarnwellPtr<IArgument> resultList;
    TarnwellPtr<IArgument> twentyOne;
    factory->CreateArray(&argumentList);
    factory->CreateArray(&resultList);
    factory->CreateInt32(&twentyOne, 21);
    TarnwellPtr<IArray> arguments;
    TarnwellPtr<IArray> results;
    argumentList->GetInterface(IArray::ID, arguments.AsOut());
    resultList->GetInterface(IArray::ID, results.AsOut());
    arguments->Insert(twentyOne.Get());
    // Called with [21], the doubler puts 42 at index 0 of the result array.
    ASSERT_EQ(function->Call(arguments.Get(), results.Get()), RESULT_OK);
    TarnwellPtr<IArgument> first;
    ASSERT_EQ(results->GetAt(0, &first), RESULT_OK);
    EXPECT_EQ(first->ToInt32(), 42);
    EXPECT_EQ(function->Call(nullptr, nullptr), RESULT_REFUSED); // the callback reports the missing argument
}

// What a module adds while registering, and how a failed module is taken out again.
TEST_F(ModuleInterfaceTest, FailedRegistrationLeavesNothingBehind)
{
    // Counts are taken before registration so the test can prove Undo brings them back exactly.
    ReflectedNamespace* global = m_Scripting.GetGlobal();
    const size_t namespacesBefore = global->GetNamespaces().size();
    const size_t definesBefore = m_Scripting.GetDefineHandlers().GetDefines().size();
    auto noop = [](INativeState*, int, void*) { return true; };
    {
        // Tracks the registrations made while it is alive under the module name "broken", which
        // appears in the logged message; Undo removes them.
        CModuleRegistration registration("broken");
        CModuleInterface* module = new CModuleInterface(&m_Scripting, nullptr);
        // Creates the "brokenspace" namespace under the global one, which Undo must take away
        // again.
        ASSERT_EQ(module->SetInternalName("brokenspace"), RESULT_OK);
        TarnwellPtr<IReflectedNamespace> own;
        module->GetNamespace(&own);
        EXPECT_EQ(own->RegisterFunction("f", "", noop, nullptr), RESULT_OK);
        // A second function with the same name in one namespace is refused, and this is logged as
        // "brokenspace.f is registered twice".
        EXPECT_EQ(own->RegisterFunction("f", "", noop, nullptr), RESULT_CANNOT_CREATE);
        TarnwellPtr<IReflectedNamespace> globalSpace;
        TarnwellPtr<IScripting> scripting;
        module->GetScripting(&scripting);
        scripting->GetGlobal(&globalSpace);
        // Registers a global function, which shows that Undo reaches beyond the module's own
        // namespace.
        EXPECT_EQ(globalSpace->RegisterFunction("brokenGlobal", "", noop, nullptr), RESULT_OK);
        TarnwellPtr<IReflectedClass> functionClass;
        TarnwellPtr<IReflectedNamespace> reflection;
        ASSERT_EQ(globalSpace->GetNamespace("reflection", &reflection), RESULT_OK);
        // Creating a class named "Function" in the reflection namespace is refused with
        // CANNOT_CREATE.
        EXPECT_EQ(reflection->NewClass(&functionClass, "Function", nullptr), RESULT_CANNOT_CREATE);
        TarnwellPtr<IDefineHandlers> defines;
        scripting->GetDefineHandlers(&defines);
        // A define added during registration must also be removed, or the define count would not
        // return to its old value.
        defines->DefineSigned("BROKEN_CONSTANT", -1);
        // The refused registrations above have marked the registration as failed.
        EXPECT_TRUE(registration.HasFailed());
        // The module is released before Undo; the namespace, function and define it added still
        // exist until Undo runs.
        module->Release();
        // Removes brokenspace, brokenGlobal and BROKEN_CONSTANT, which the three checks below
        // confirm.
        registration.Undo();
    }
    EXPECT_EQ(global->GetNamespaces().size(), namespacesBefore);
    EXPECT_EQ(global->GetFunction("brokenGlobal"), nullptr);
    EXPECT_EQ(m_Scripting.GetDefineHandlers().GetDefines().size(), definesBefore);
    // The log line names the module "broken" and the function by its namespace path
    // "brokenspace.f".
    EXPECT_NE(m_Log.Text().find("Module broken: brokenspace.f is registered twice"), std::string::npos) << m_Log.Text();
}

// Module paths: relative to the server's folder and inside its "modules" folder.
struct PathCase
{
    const char* name;
    const char* source;
    // Compared exactly: with the resolved path when the source is accepted, with the reason when
    // it is refused.
    const char* expected; // the path, or the reason it is refused
    bool accepted;
};

// With base "/srv/", a relative source is joined to the base, backslashes become slashes, and the
// result must lie under /srv/modules/. Any ".." is refused. "modulesx/" fails because the folder
// check includes the slash. An empty name or a bare folder gives "no module file named".
const PathCase kPathCases[] = {
    {"Relative", "modules/sample", "/srv/modules/sample", true},
    {"Nested", "modules/extra/tool", "/srv/modules/extra/tool", true},
    {"Backslashes", "modules\\win", "/srv/modules/win", true},
    {"AbsoluteInside", "/srv/modules/abs", "/srv/modules/abs", true},
    {"BareName", "sample", "modules are loaded only from /srv/modules/", false},
    {"ParentEscape", "modules/../etc/evil", "\"..\" is not allowed in a module path", false},
    {"ParentAtEnd", "modules/..", "\"..\" is not allowed in a module path", false},
    {"AbsoluteElsewhere", "/tmp/evil", "modules are loaded only from /srv/modules/", false},
    {"PrefixLookalike", "modulesx/evil", "modules are loaded only from /srv/modules/", false},
    {"Empty", "", "no module file named", false},
    {"FolderOnly", "modules/", "no module file named", false},
};

// Needs no scripting, so it stands apart from the module fixture.
class ModulePathTest : public testing::TestWithParam<PathCase>
{
};

TEST_P(ModulePathTest, ResolvesOrRefuses)
{
    std::string path;
    std::string reason;
    // A static call: "/srv/" stands in for the server folder, and the results come back through
    // path and reason.
    const bool accepted = CNativeModules::ResolvePath(GetParam().source, "/srv/", path, reason);
    EXPECT_EQ(accepted, GetParam().accepted);
    EXPECT_EQ(accepted ? path : reason, GetParam().expected);
}

// Names the cases as Paths/ModulePathTest.ResolvesOrRefuses/<case name>.
INSTANTIATE_TEST_SUITE_P(Paths, ModulePathTest, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

} // namespace
