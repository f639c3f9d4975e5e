// Every vector property a script can write on an element refuses a vector that is not finite, with
// the one marshalling error, and keeps its value. The properties are found by walking each element
// kind's script class and its parents, so a setter added later without the marshalling is caught.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "Engine/Arguments.h"
#include "Engine/ReflectionCalls.h"
#include "tests/Server/ElementFixture.h"

namespace
{
using Tarnwell3D::CVector3D;

struct Case
{
    const char* name;
    int32_t type;
};

const Case kCases[] = {
    {"Vehicle", ELEMENT_VEHICLE}, {"Train", ELEMENT_TRAIN},   {"Ped", ELEMENT_PED},
    {"Player", ELEMENT_PLAYER},   {"Object", ELEMENT_OBJECT}, {"Building", ELEMENT_BUILDING},
    {"Blip", ELEMENT_BLIP},       {"Pickup", ELEMENT_PICKUP}, {"Marker", ELEMENT_MARKER},
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const CVector3D kNonFinite[] = {{kNaN, 0, 0}, {0, kInf, 0}, {0, 0, -kInf}};

class VectorSetters : public ElementFixture, public testing::WithParamInterface<Case>
{
};

TEST_P(VectorSetters, RefuseNonFiniteValuesAndKeepTheirValue)
{
    Tarnwell3D::CScripting& Scripting = m_Server.Server().GetScripting();
    CNetObject* pElement = Spawn(GetParam().type, CVector3D(1, 2, 3));
    std::set<std::string> Checked;
    for (Tarnwell3D::ReflectedClass* pClass = Elements().GetElementClass(GetParam().type); pClass != nullptr;
         pClass = pClass->GetParent())
    {
        for (const auto& pProperty : pClass->GetProperties())
        {
            if (pProperty->m_Type != Tarnwell3D::ARGUMENT_VECTOR3D || pProperty->IsReadOnly())
                continue;
            Checked.insert(pProperty->GetName());
            // Some kinds have no rotation to read; their setter must refuse all the same.
            Tarnwell3D::CReturnValue Before;
            const bool bReadable = Tarnwell3D::Reflection::GetProperty(&Scripting, pElement, pProperty.get(), &Before);
            for (const CVector3D& Value : kNonFinite)
            {
                auto pArgument =
                    Tarnwell3D::Strong<Tarnwell3D::CArgument>::Adopt(new Tarnwell3D::CArgumentVector3D(Value));
                EXPECT_FALSE(Tarnwell3D::Reflection::SetProperty(&Scripting, pElement, pProperty.get(), pArgument))
                    << pProperty->GetName();
                EXPECT_STREQ(Tarnwell3D::g_szError, "A vector of finite numbers is expected") << pProperty->GetName();
            }
            if (!bReadable)
                continue;
            Tarnwell3D::CReturnValue After;
            CVector3D Kept, Original;
            ASSERT_TRUE(Tarnwell3D::Reflection::GetProperty(&Scripting, pElement, pProperty.get(), &After));
            ASSERT_TRUE(After.GetReturnArgument()->ToVector3D(Kept) &&
                        Before.GetReturnArgument()->ToVector3D(Original));
            EXPECT_TRUE(Kept.x == Original.x && Kept.y == Original.y && Kept.z == Original.z) << pProperty->GetName();
        }
    }
    // The walk reached the generic members, so the table cannot pass by finding nothing.
    EXPECT_TRUE(Checked.count("position") && Checked.count("rotation")) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(ElementKinds, VectorSetters, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.name); });
} // namespace
