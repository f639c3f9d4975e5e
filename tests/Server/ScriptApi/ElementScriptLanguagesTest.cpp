// The element interface seen from JavaScript and Squirrel: the same results and error texts as
// from Lua for a few members (a key without value removes it, creation errors, a destroyed
// element refused, client objects arriving in event handlers).
#include <gtest/gtest.h>

#include "tests/Server/ElementScriptFixture.h"

namespace
{
// One parameter set per language. The name labels the test, the kind picks the script engine, and
// script is the code it runs.
struct Case
{
    const char* name;
    Tarnwell3D::eResourceScriptKind kind;
    const char* script;
};

// Both scripts make the same checks in the same order. check throws on a false condition, and the
// error makes RunScript report failure. Squirrel needs float literals for the position array.
// Index 0 reaches the first client here, where Lua uses 1.
const Case kCases[] = {
    {"JavaScript", Tarnwell3D::RESOURCE_SCRIPT_JAVASCRIPT, R"(
        function errorOf(f) { try { f(); } catch (e) { return String(e); } return ""; }
        function check(ok, text) { if (!ok) throw new Error(text); }
        let v = gta.createVehicle(400, [1, 2, 3]);
        check(v.isType(ELEMENT_VEHICLE) && v.position.x == 1, "vehicle");
        v.setData("k", 1);
        check(v.getData("k") === 1, "stored");
        v.setData("k");
        check(v.getData("k") === undefined, "removed");
        check(errorOf(() => gta.createPickup(1240, [0, 0, 0], 0)).indexOf("Pickup type 0 is invalid") >= 0, "pickup");
        check(errorOf(() => { v.lockedStatus = 7; }).indexOf("invalid vehicle lock status") >= 0, "lock");
        let c = getClients()[0];
        check(c.name == "Player0" && c.player.isType(ELEMENT_PLAYER), "client");
        destroyElement(v);
        check(errorOf(() => v.id) != "", "destroyed");
    )"},
    {"Squirrel", Tarnwell3D::RESOURCE_SCRIPT_SQUIRREL, R"(
        function errorOf(f) { try { f(); } catch (e) { return e; } return ""; }
        function check(ok, text) { if (!ok) throw text; }
        local v = gta.createVehicle(400, [1.0, 2.0, 3.0]);
        check(v.isType(ELEMENT_VEHICLE) && v.position.x == 1, "vehicle");
        v.setData("k", 1);
        check(v.getData("k") == 1, "stored");
        v.setData("k");
        check(v.getData("k") == null, "removed");
        check(errorOf(function() { gta.createPickup(1240, [0.0, 0.0, 0.0], 0); }).find("Pickup type 0 is invalid") != null, "pickup");
        check(errorOf(function() { v.lockedStatus = 7; }).find("invalid vehicle lock status") != null, "lock");
        local c = getClients()[0];
        check(c.name == "Player0" && c.player.isType(ELEMENT_PLAYER), "client");
        destroyElement(v);
        check(errorOf(function() { return v.id; }) != "", "destroyed");
    )"},
};

class ElementScriptLanguagesTest : public ElementScriptFixture, public testing::WithParamInterface<Case>
{
};

TEST_P(ElementScriptLanguagesTest, ScriptRunsThrough)
{
    // The joined player makes getClients()[0] the client named Player0 that both scripts expect.
    JoinWithPlayer(0, {0, 0, 0});
    EXPECT_TRUE(RunScript(GetParam().kind, GetParam().script, "languages")) << m_Capture.Text();
}

// The lambda names each instance after its language, giving names such as
// Languages/ElementScriptLanguagesTest.ScriptRunsThrough/JavaScript.
INSTANTIATE_TEST_SUITE_P(Languages, ElementScriptLanguagesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.name); });
} // namespace
