// The reflection tree: lookups through ancestors, per-binding records, and the constructor,
// clone, move and to-string handlers run from native code.
#include "Engine/ReflectionCalls.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tarnwell3D;

namespace
{

// Succeeds but leaves no return value, which drives the "didn't return anything" paths.
bool ReturnNothing(CNativeState*, int, void*)
{
    return true;
}

// Returns a number where the callers expect an object.
bool ReturnNumber(CNativeState* state, int, void*)
{
    state->ReturnNumber(int32_t(1));
    return true;
}

bool ReturnNullObject(CNativeState* state, int, void*)
{
    state->ReturnAndOwn(new CArgumentObject(nullptr)); // an object value that references nothing
    return true;
}

// The formatted text "refused by handler" is what the constructor test later reads from g_szError;
// the handler passes on the result of Error as its own.
bool Refuse(CNativeState* state, int, void*)
{
    return state->Error("refused by %s", "handler");
}

// Builds an object of the class given as user data.
bool MakeObject(CNativeState* state, int, void* user)
{
    // The object starts with one reference, and Release below drops it after ReturnObject; the
    // construct and clone tests expect the caller to end up holding exactly one.
    CBaseObject* object = new CBaseObject();
    object->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(object);
    object->Release();
    return true;
}

// One constructor behaviour and its expected outcome; error is the exact g_szError text expected
// when nothing is built, and is empty for the case that succeeds.
struct ConstructCase
{
    const char* name;
    NativeFunction constructor; // null: no constructor
    bool constructs;
    const char* error;
};

// Makes GoogleTest print a parameter by its name.
void PrintTo(const ConstructCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each way Construct can fail has its own message; only MakeObject yields an object.
const ConstructCase kConstructCases[] = {
    {"NoConstructor", nullptr, false, "Class is not constructable"},
    {"ReturnsNothing", ReturnNothing, false, "Constructor didn't return anything"},
    {"ReturnsNumber", ReturnNumber, false, "Constructor didn't return object"},
    {"ReturnsNullObject", ReturnNullObject, false, "Constructor returned null"},
    {"ReportsError", Refuse, false, "refused by handler"},
    {"ReturnsObject", MakeObject, true, ""},
};

class ConstructTest : public testing::TestWithParam<ConstructCase>
{
};

TEST_P(ConstructTest, GivesObjectOrReason)
{
    const ConstructCase& c = GetParam();
    // MakeObject receives this class's address as user data, so the object it builds reports this
    // class.
    ReflectedClass reflectedClass("Thing", nullptr);
    // A null constructor leaves the class without one, which is the NoConstructor case.
    if (c.constructor)
        reflectedClass.RegisterConstructor("", c.constructor, &reflectedClass);
    CBaseObject* object = Reflection::Construct(nullptr, &reflectedClass);
    EXPECT_EQ(object != nullptr, c.constructs);
    if (object)
    {
        EXPECT_EQ(object->GetReflectedClass(), &reflectedClass);
        EXPECT_EQ(object->GetRefCount(), 1); // the frame's reference is gone, the caller's remains
        object->Release();
    }
    else
        EXPECT_STREQ(g_szError, c.error);
}

// The last argument names each instance after its case, such as ReportsError.
INSTANTIATE_TEST_SUITE_P(Handlers, ConstructTest, testing::ValuesIn(kConstructCases),
                         [](const testing::TestParamInfo<ConstructCase>& info) { return info.param.name; });

// setUp registers a handler on the fresh class, or none; run performs one operation on two objects
// of that class and returns whether it succeeded; error is the expected g_szError.
struct HandlerCase
{
    const char* name;
    std::function<void(ReflectedClass&)> setUp;
    std::function<bool(CBaseObject* a, CBaseObject* b)> run;
    const char* error;
};

// A ToString handler that returns a number instead of a string.
bool ToStringNumber(CNativeState* state, int, void*)
{
    state->ReturnNumber(int32_t(5));
    return true;
}

void PrintTo(const HandlerCase& c, std::ostream* os)
{
    *os << c.name;
}

// MoveOntoItself registers a move handler, so its failure comes from passing the same object
// twice. ObjectWithoutClass fails with "Class not part of reflection" rather than "not cloneable",
// so the class check comes before the handler lookup.
const HandlerCase kHandlerCases[] = {
    {"CloneWithoutHandler", [](ReflectedClass&) {},
     [](CBaseObject* a, CBaseObject*) { return Reflection::Clone(nullptr, a) != nullptr; }, "Class is not cloneable"},
    {"CloneReturningNothing", [](ReflectedClass& c) { c.RegisterClone(ReturnNothing); },
     [](CBaseObject* a, CBaseObject*) { return Reflection::Clone(nullptr, a) != nullptr; },
     "Clone didn't return anything"},
    {"MoveOntoItself", [](ReflectedClass& c) { c.RegisterMove(ReturnNothing); },
     [](CBaseObject* a, CBaseObject*) { return Reflection::Move(nullptr, a, a); }, "Cannot move to same place"},
    {"MoveWithoutHandler", [](ReflectedClass&) {},
     [](CBaseObject* a, CBaseObject* b) { return Reflection::Move(nullptr, a, b); }, "Class is not movable"},
    {"ToStringWithoutHandler", [](ReflectedClass&) {},
     [](CBaseObject* a, CBaseObject*)
     {
         std::string text;
         return Reflection::ToString(nullptr, a, text);
     },
     "Class doesn't implement ToString"},
    {"ToStringReturningNumber", [](ReflectedClass& c) { c.RegisterToString(ToStringNumber); },
     [](CBaseObject* a, CBaseObject*)
     {
         std::string text;
         return Reflection::ToString(nullptr, a, text);
     },
     "ToString didn't return a string"},
    {"ObjectWithoutClass", [](ReflectedClass&) {},
     [](CBaseObject*, CBaseObject* b)
     {
         b->SetReflectedClass(nullptr);
         return Reflection::Clone(nullptr, b) != nullptr;
     },
     "Class not part of reflection"},
};

class HandlerTest : public testing::TestWithParam<HandlerCase>
{
};

TEST_P(HandlerTest, ReportsTheMissingOrBadHandler)
{
    const HandlerCase& c = GetParam();
    ReflectedClass reflectedClass("Thing", nullptr);
    c.setUp(reflectedClass);
    // Adopt takes over the creation reference, so both objects are released at the end of the test
    // whatever run did.
    Strong<CBaseObject> a = Strong<CBaseObject>::Adopt(new CBaseObject());
    Strong<CBaseObject> b = Strong<CBaseObject>::Adopt(new CBaseObject());
    a->SetReflectedClass(&reflectedClass);
    b->SetReflectedClass(&reflectedClass);
    // Every case here is a failure, so run must return false.
    EXPECT_FALSE(c.run(a, b));
    EXPECT_STREQ(g_szError, c.error);
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerTest, testing::ValuesIn(kHandlerCases),
                         [](const testing::TestParamInfo<HandlerCase>& info) { return info.param.name; });

// Builds a fresh object of the class passed as user data, so the clone is a separate object from
// the original.
bool CloneOfThis(CNativeState* state, int, void* user)
{
    return MakeObject(state, 0, user);
}

TEST(ReflectionTest, CloneGivesTheCallerOneReference)
{
    ReflectedClass reflectedClass("Thing", nullptr);
    reflectedClass.RegisterClone(CloneOfThis, &reflectedClass);
    Strong<CBaseObject> original = Strong<CBaseObject>::Adopt(new CBaseObject());
    original->SetReflectedClass(&reflectedClass);
    // Clone, like Construct, must leave the caller holding exactly one reference, which the
    // Release below gives back.
    CBaseObject* copy = Reflection::Clone(nullptr, original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original.Get());
    EXPECT_EQ(copy->GetRefCount(), 1);
    copy->Release();
}

TEST(ReflectionTest, PropertyFoundOnAncestorAndMissingOneSetsError)
{
    ReflectedClass base("Base", nullptr);
    // derived has base as parent, so a lookup on derived goes on to base.
    ReflectedClass derived("Derived", &base);
    // Only a getter is given, which makes the property read-only.
    ReflectedProperty* health = base.AddProperty(nullptr, "health", ARGUMENT_FLOAT, ReturnNothing);
    EXPECT_EQ(derived.GetProperty("health"), health);
    EXPECT_TRUE(health->IsReadOnly());
    EXPECT_STREQ(health->m_Getter.GetMask(), "t");
    // A miss returns null and leaves "Property armour not found." in g_szError.
    EXPECT_EQ(derived.GetProperty("armour"), nullptr);
    EXPECT_STREQ(g_szError, "Property armour not found.");
}

TEST(ReflectionTest, AliasReachesTheSameEntry)
{
    ReflectedNamespace global("global");
    ReflectedFunction* function = global.RegisterFunction("getPlayers", "", ReturnNothing);
    // The alias maps to the same ReflectedFunction, so both names find one entry.
    global.RegisterAlias("getClients", function);
    EXPECT_EQ(global.GetFunction("getClients"), function);
    EXPECT_EQ(global.GetFunction("getclients"), nullptr); // names are exact
}

TEST(ReflectionTest, NamespacesAreReusedAndMissingOneSetsError)
{
    ReflectedNamespace global("global");
    ReflectedNamespace* gta = global.AddNamespace("gta");
    // Adding a name that already exists returns the existing namespace.
    EXPECT_EQ(global.AddNamespace("gta"), gta);
    EXPECT_EQ(global.GetNamespace("gta"), gta);
    EXPECT_EQ(global.GetNamespace("sdl"), nullptr);
    EXPECT_STREQ(g_szError, "Namespace sdl not found.");
    // A namespace reports a missing property through g_szError too; if x were found, the empty
    // string would make the check fail.
    EXPECT_STREQ(global.GetProperty("x") ? "" : g_szError, "Property x not found.");
}

TEST(ReflectionTest, FirstValueClassOfEachNameIsRemembered)
{
    ReflectedNamespace global("global");
    // "Vec3" fills m_pVector3DClass and "Matrix4x4" fills m_pMatrixClass; the second "Vec3" leaves
    // the first one in place.
    ReflectedClass* first = global.NewClass("Vec3");
    global.NewClass("Vec3");
    ReflectedClass* matrix = global.NewClass("Matrix4x4");
    EXPECT_EQ(global.m_pVector3DClass, first);
    EXPECT_EQ(global.m_pMatrixClass, matrix);
    EXPECT_EQ(global.m_pVector2DClass, nullptr);
    // Clear resets the remembered class pointers as well as the class list.
    global.Clear();
    EXPECT_EQ(global.m_pVector3DClass, nullptr);
    EXPECT_TRUE(global.GetClasses().empty());
}

// Counts destruction callbacks, one for each stored entry when the table goes away.
int g_DestroyedRecords = 0;
void CountDestroyed(void*)
{
    ++g_DestroyedRecords;
}

TEST(ReflectionTest, PerBindingTableHoldsSixteenDistinctKeys)
{
    g_DestroyedRecords = 0;
    bool asserts = g_bAsserts;
    g_bAsserts = false; // the seventeenth entry trips an assertion that logs
    {
        // At the end of this scope the table calls CountDestroyed once for each stored entry: 16,
        // because the refused adds stored nothing.
        ReflectedUserData records;
        int data[17];
        for (uint32_t key = 0; key < 16; ++key)
            EXPECT_TRUE(records.AddUserData(key, &data[key], CountDestroyed)) << key;
        // A seventeenth distinct key is refused and stays unfindable.
        EXPECT_FALSE(records.AddUserData(16, &data[16], CountDestroyed));
        EXPECT_EQ(records.GetUserData(16), nullptr);
        EXPECT_EQ(records.GetUserData(3), &data[3]);
        EXPECT_FALSE(records.AddUserData(3, &data[16], CountDestroyed)); // the key is taken
    }
    // Restores the global assertion switch so that later tests are not affected.
    g_bAsserts = asserts;
    EXPECT_EQ(g_DestroyedRecords, 16);
}

} // namespace
