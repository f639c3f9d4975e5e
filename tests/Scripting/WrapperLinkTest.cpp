// A script wrapper's link to its object: an element removed from the world must still be freed
// when its last wrapper goes (the leak this guards against), and an object destroyed by force must
// not be touched by a wrapper finalised after it (AddressSanitizer reports it if it is).
#include <gtest/gtest.h>

#include "Scripting/WrapperLink.h"
#include "tests/Engine/CountedObject.h"

using namespace Tarnwell3D;

namespace
{
struct Case
{
    const char* name;
    void (*whileLinked)(CCounted* object); // what native code does; the creator's reference is gone
    bool scriptSeesIt;
    int destroyedBeforeUnlink;
};

const Case kCases[] = {
    {"Untouched", [](CCounted*) {}, true, 0},
    {"RemovedFromTheWorld", [](CCounted* object) { object->ClearWeakReferences(); }, false, 0},
    {"DestroyedByForce", [](CCounted* object) { object->Obliterate(); }, false, 1},
};

class WrapperLinkTest : public testing::TestWithParam<Case>
{
};

TEST_P(WrapperLinkTest, TheObjectIsFreedExactlyOnce)
{
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    CWrapperLink link(object);
    object->Release(); // the creator lets go: only the wrapper holds it now
    GetParam().whileLinked(object);
    EXPECT_EQ(link.Get() != nullptr, GetParam().scriptSeesIt);
    EXPECT_EQ(destroyed, GetParam().destroyedBeforeUnlink);
    link.Unlink();
    EXPECT_EQ(destroyed, 1);
    link.Unlink();
    EXPECT_EQ(destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Objects, WrapperLinkTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
} // namespace
