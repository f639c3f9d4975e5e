// The facade: the engine table, class definition order, and objects turned into values.
#include "Scripting/Scripting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/ReflectionCalls.h"
#include "Scripting/ScriptingVM.h"

using namespace Tarnwell3D;

namespace
{

// Records the order in which the facade reaches it.
class CRecordingVM : public CScriptingVM
{
public:
    // Each call appends "<name>.define" or "<name>.collect" to the shared log, so one vector
    // records the order in which the facade visited every engine. The defines flag sets what
    // DefineClasses reports.
    CRecordingVM(CScripting* scripting, std::vector<std::string>& log, const char* name, bool defines = true)
        : CScriptingVM(scripting), m_Log(log), m_Name(name), m_bDefines(defines)
    {
    }

    bool DefineClasses() override
    {
        m_Log.push_back(m_Name + ".define");
        // Returning false here is what makes the facade stop defining classes on the engines after
        // this one.
        return m_bDefines;
    }
    void CollectGarbage() override { m_Log.push_back(m_Name + ".collect"); }
    // No environment is ever made. These tests only exercise the facade's engine table and its
    // define and collect passes.
    CScriptEnvironment* CreateEnvironment(const char*) override { return nullptr; }

private:
    // This is a reference to the fixture's log, so the log must outlive every recording engine
    // that writes to it.
    std::vector<std::string>& m_Log;
    std::string m_Name;
    bool m_bDefines;
};

class ScriptingTest : public testing::Test
{
protected:
    void AddEngines()
    {
        // Each engine is installed under the id that GetVMId gives for its name. The lookup cases
        // then ask by name, so "JavaScript" is only the test's label for the "SpiderMonkey"
        // lookup.
        for (const char* name : {"Lua", "SpiderMonkey", "Squirrel"})
            m_Scripting.AddVM(CScripting::GetVMId(name), new CRecordingVM(&m_Scripting, m_Log, name));
    }

    CScripting m_Scripting{nullptr};
    std::vector<std::string> m_Log;
};

struct LookupCase
{
    const char* name;
    const char* engine;
    bool found;
};

// Neither "lua" in lowercase nor the empty string is found, so the lookup matches the name exactly
// and does not fold case.
const LookupCase kLookupCases[] = {
    {"Lua", "Lua", true},
    {"JavaScript", "SpiderMonkey", true},
    {"Squirrel", "Squirrel", true},
    {"NameIsNotCaseFolded", "lua", false},
    {"UnknownEngine", "Python", false},
    {"EmptyName", "", false},
};

class VMLookupTest : public ScriptingTest, public testing::WithParamInterface<LookupCase>
{
};

TEST_P(VMLookupTest, FindsInstalledEnginesByExactName)
{
    AddEngines();
    EXPECT_EQ(m_Scripting.GetVM(GetParam().engine) != nullptr, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Engines, VMLookupTest, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST_F(ScriptingTest, EngineIdIsTheCrcOfTheName)
{
    EXPECT_EQ(CScripting::GetVMId("Lua"), 0xEE3C71CBu); // CRC-32 of the bytes "Lua"
}

TEST_F(ScriptingTest, TableRefusesASeventeenthEngineAndADuplicateId)
{
    // Ids 1 to 16 fill the table, and both later adds are refused. g_bAsserts is cleared around
    // these adds and restored before the count is checked.
    bool asserts = g_bAsserts;
    g_bAsserts = false;
    for (uint32_t id = 1; id <= 16; ++id)
        EXPECT_TRUE(m_Scripting.AddVM(id, new CRecordingVM(&m_Scripting, m_Log, "vm")));
    // This engine lives on the stack and is passed only so that it can be turned down.
    CRecordingVM extra(&m_Scripting, m_Log, "extra");
    EXPECT_FALSE(m_Scripting.AddVM(17, &extra));
    EXPECT_FALSE(m_Scripting.AddVM(3, &extra));
    g_bAsserts = asserts;
    EXPECT_EQ(m_Scripting.GetVMCount(), 16u);
}

TEST_F(ScriptingTest, DefineStopsAtTheFirstFailure)
{
    // Trace of the expected log: a defines, b returns false, and c is never asked to define. The
    // garbage pass that follows still reaches all three, in the order they were added.
    m_Scripting.AddVM(1, new CRecordingVM(&m_Scripting, m_Log, "a"));
    m_Scripting.AddVM(2, new CRecordingVM(&m_Scripting, m_Log, "b", false));
    m_Scripting.AddVM(3, new CRecordingVM(&m_Scripting, m_Log, "c"));
    EXPECT_FALSE(m_Scripting.DefineAllClasses());
    m_Scripting.CollectGarbage();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a.define", "b.define", "a.collect", "b.collect", "c.collect"}));
}

TEST_F(ScriptingTest, FunctionsBelongToTheReflectedFunctionClass)
{
    class CNothing : public CFunction
    {
    public:
        using CFunction::CFunction;
        bool Call(const CArguments&, CReturnValue*) override { return true; }
    };
    // The function is created against the facade. Its reflected class must be the facade's
    // Function class, which is also reachable as reflection.Function from the global namespace.
    Strong<CFunction> function = Strong<CFunction>::Adopt(new CNothing(&m_Scripting));
    EXPECT_EQ(function->GetReflectedClass(), m_Scripting.GetFunctionClass());
    EXPECT_STREQ(m_Scripting.GetFunctionClass()->GetName(), "Function");
    EXPECT_EQ(m_Scripting.GetGlobal()->GetNamespace("reflection")->GetClass("Function"),
              m_Scripting.GetFunctionClass());
}

// This is the constructor callback for Vec3. user is the class pointer given at registration, and
// the new object is tagged with it. The reference held since new is dropped once the state has
// been handed the object.
bool MakeVector(CNativeState* state, int, void* user)
{
    CBaseObject* object = new CVector3DObject();
    object->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(object);
    object->Release();
    return true;
}

TEST_F(ScriptingTest, ValueClassInstancesBecomeValuesAndBack)
{
    // Registering a Vec3 class with a constructor is what lets FromValue build an object from a 3D
    // vector argument. ToArgument then turns that object back into a vector argument with the same
    // components, 1, 2 and 3.
    ReflectedClass* vec3 = m_Scripting.GetGlobal()->NewClass("Vec3");
    vec3->RegisterConstructor("|fff", MakeVector, vec3);
    CArgumentVector3D value(CVector3D(1, 2, 3));
    Strong<CBaseObject> object = Strong<CBaseObject>::Adopt(Reflection::FromValue(&value, &m_Scripting));
    ASSERT_NE(object.Get(), nullptr);
    Strong<CArgument> back = Strong<CArgument>::Adopt(Reflection::ToArgument(object, &m_Scripting));
    ASSERT_EQ(back->GetType(), ARGUMENT_VECTOR3D);
    CVector3D read;
    back->ToVector3D(read);
    EXPECT_EQ(read, CVector3D(1, 2, 3));

    // A plain object with no value class comes back instead as an object argument that points at
    // the very same instance.
    Strong<CBaseObject> plain = Strong<CBaseObject>::Adopt(new CBaseObject());
    Strong<CArgument> argument = Strong<CArgument>::Adopt(Reflection::ToArgument(plain, &m_Scripting));
    EXPECT_EQ(argument->GetType(), ARGUMENT_OBJECT);
    EXPECT_EQ(argument->ToObject(), plain.Get());
}

} // namespace
