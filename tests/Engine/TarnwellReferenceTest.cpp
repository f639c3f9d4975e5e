// Lifetimes of reference-counted objects, strong and weak references and the user-data slots.
#include "Engine/TarnwellReference.h"
#include "tests/Engine/CountedObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Tarnwell3D;

namespace
{

// User data that records its deletion and can claim the end of the object's life.
class CProbeData : public IUserData
{
public:
    // The counter is borrowed and must outlive the probe.
    CProbeData(int* deleted, bool takesOver) : m_pDeleted(deleted), m_bTakesOver(takesOver) {}
    ~CProbeData() override { ++*m_pDeleted; }
    // True tells the object that this data takes over its end of life, so the last Release does
    // not destroy it.
    bool Destruct() override { return m_bTakesOver; }

private:
    int* m_pDeleted;
    bool m_bTakesOver;
};

TEST(TarnwellReferenceTest, StrongAddsAndDropsReferencesDestroyingOnce)
{
    // A new object starts with one reference held by its creator.
    int destroyed = 0;
    CCounted* object = new CCounted(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 1);
    {
        Strong<CCounted> strong(object);
        EXPECT_EQ(object->GetRefCount(), 2);
        Strong<CCounted> copy = strong;
        EXPECT_EQ(object->GetRefCount(), 3);
        // A move transfers the reference without adding one and leaves the source empty.
        Strong<CCounted> moved = std::move(copy);
        EXPECT_EQ(object->GetRefCount(), 3);
        EXPECT_EQ(copy.Get(), nullptr);
    }
    EXPECT_EQ(object->GetRefCount(), 1);
    // Release returns the remaining count, and reaching 0 destroys the object exactly once.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(TarnwellReferenceTest, AdoptTakesOverTheFirstReference)
{
    int destroyed = 0;
    {
        // Adopt takes the creator's reference without adding one, so the count stays 1.
        Strong<CCounted> strong = Strong<CCounted>::Adopt(new CCounted(&destroyed));
        EXPECT_EQ(strong->GetRefCount(), 1);
        strong = new CCounted(&destroyed); // the adopted one dies, the new one keeps its creator ref
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(strong->GetRefCount(), 2);
        // This drops the creator's reference, so leaving the scope destroys the second object.
        strong->Release();
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(TarnwellReferenceTest, SelfAssignmentKeepsTheObject)
{
    int destroyed = 0;
    Strong<CCounted> strong = Strong<CCounted>::Adopt(new CCounted(&destroyed));
    // Both self-assignments keep the count at 1. If the old reference were dropped before the new
    // one was taken, the count would reach 0 and the object would die.
    strong = strong.Get();
    Strong<CCounted>& alias = strong;
    strong = alias;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(strong->GetRefCount(), 1);
}

TEST(TarnwellReferenceTest, WeakReadsNullAfterDestructionAndDiesQuietly)
{
    int destroyed = 0;
    CCounted* object = new CCounted(&destroyed);
    auto weak = std::make_unique<Weak<CCounted>>(object);
    // A copy registers its own slot, so both weak references read null after destruction.
    Weak<CCounted> second = *weak;
    EXPECT_EQ(weak->Get(), object);
    object->Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(weak->Get(), nullptr);
    EXPECT_EQ(second.Get(), nullptr);
    weak.reset(); // must not touch the dead object
}

TEST(TarnwellReferenceTest, WeakMovedToAnotherObjectUnregistersFromTheFirst)
{
    int destroyed = 0;
    Strong<CCounted> first = Strong<CCounted>::Adopt(new CCounted(&destroyed));
    Strong<CCounted> second = Strong<CCounted>::Adopt(new CCounted(&destroyed));
    Weak<CCounted> weak(first);
    // Reassigning unregisters from the first object, so destroying it does not clear this
    // reference.
    weak = second;
    first.Reset();
    EXPECT_EQ(weak.Get(), second.Get());
    second.Reset();
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(destroyed, 2);
}

TEST(TarnwellReferenceTest, SameWeakSlotRegistersOnce)
{
    CBaseObject* object = new CBaseObject();
    CBaseObject* slot = object;
    // Registering the same slot address twice keeps one registration.
    EXPECT_EQ(object->CreateReference(&slot), 1u);
    EXPECT_EQ(object->CreateReference(&slot), 1u);
    object->RemoveReference(&slot);
    CBaseObject* unknown = nullptr;
    // Removing a slot that was never registered is ignored.
    object->RemoveReference(&unknown);
    object->CreateReference(&slot);
    object->Release();
    // The object clears every registered slot on destruction.
    EXPECT_EQ(slot, nullptr);
}

TEST(TarnwellReferenceTest, UserDataSlotsAreOwnedAndRefuseASecondFill)
{
    bool asserts = g_bAsserts;
    // Assertions are switched off around the refused second fill and restored at the end.
    g_bAsserts = false;
    int deleted = 0;
    CBaseObject* object = new CBaseObject();
    CProbeData* first = new CProbeData(&deleted, false);
    CProbeData second(&deleted, false); // refused, so it stays ours
    EXPECT_TRUE(object->AddUserData(first));
    EXPECT_FALSE(object->AddUserData(&second));
    EXPECT_EQ(object->GetUserData(), first);
    EXPECT_TRUE(object->AddScriptReference(new CProbeData(&deleted, false)));
    EXPECT_TRUE(object->AddSqScriptReference(new CProbeData(&deleted, false)));
    object->Release();
    // The object deletes the user data and both script references it holds. The refused probe is
    // not among them; it dies on the stack after this check.
    EXPECT_EQ(deleted, 3);
    g_bAsserts = asserts;
}

TEST(TarnwellReferenceTest, JavaScriptWrapperTakesOverTheEndOfLife)
{
    int destroyed = 0;
    int deleted = 0;
    CCounted* object = new CCounted(&destroyed);
    Weak<CCounted> weak(object);
    object->AddJSScriptReference(new CProbeData(&deleted, true));
    // The count reaches 0, but the wrapper's Destruct returns true, so the object and its weak
    // references stay valid.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(weak.Get(), object);
    // Obliterate destroys the object, deletes the wrapper and clears the weak reference.
    object->Obliterate(); // the wrapper's finaliser
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(weak.Get(), nullptr);
}

TEST(TarnwellReferenceTest, CountsStayExactAcrossThreads)
{
    int destroyed = 0;
    CCounted* object = new CCounted(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Four threads each take and drop 10000 references. The count returns to exactly 1 only if
        // each change is atomic.
        threads.emplace_back(
            [object]
            {
                for (int i = 0; i < 10000; ++i)
                {
                    Strong<CCounted> strong(object);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

// Scoped weak references: three on one object, one ended early (the middle one, so the list is
// unlinked out of order), then the object leaves the world or is destroyed.
struct ScopedWeakCase
{
    const char* name;
    // ClearWeakReferences and Obliterate are the two ways the cases use.
    void (*end)(CBaseObject* object); // how the object goes while the scopes are open, or null
    bool destroys;                    // `end` deletes the object
    bool expectNull;
};

// Leaving the world clears the scoped weak references but keeps the object; Obliterate deletes it.
const ScopedWeakCase kScopedWeakCases[] = {
    {"ObjectStays", nullptr, false, false},
    {"ObjectLeavesTheWorld", [](CBaseObject* object) { object->ClearWeakReferences(); }, false, true},
    {"ObjectDestroyed", [](CBaseObject* object) { object->Obliterate(); }, true, true},
};

class ScopedWeakTest : public testing::TestWithParam<ScopedWeakCase>
{
};

TEST_P(ScopedWeakTest, ReadsNullOnceTheObjectGoes)
{
    const ScopedWeakCase& c = GetParam();
    CBaseObject* object = new CBaseObject();
    {
        CScopedWeak outer(object);
        auto middle = std::make_unique<CScopedWeak>(object);
        CScopedWeak inner(object);
        middle.reset();
        if (c.end)
            c.end(object);
        EXPECT_EQ(outer.Get() == nullptr, c.expectNull);
        EXPECT_EQ(inner.Get() == nullptr, c.expectNull);
    }
    // After Obliterate the pointer is dangling, so the remaining checks are skipped.
    if (c.destroys)
        return;
    {
        CScopedWeak later(object); // the ended scopes left nothing behind in the object
        EXPECT_EQ(later.Get(), object);
    }
    // Drops the creator's reference, which destroys the object.
    object->Release();
}

INSTANTIATE_TEST_SUITE_P(References, ScopedWeakTest, testing::ValuesIn(kScopedWeakCases),
                         [](const testing::TestParamInfo<ScopedWeakCase>& info) { return info.param.name; });

} // namespace
