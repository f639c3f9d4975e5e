// The element and client script interface driven from Lua: behaviour and error texts of the
// generic element members, the client class, the creation and lookup functions and the "gta"
// classes. Each case is one script asserting with Lua's own assert; a joined client "Player0"
// with a player element stands at the origin.
#include <gtest/gtest.h>

#include "tests/Server/ElementScriptFixture.h"

namespace
{
// One parameterised case for LuaElementTest: a display name that CaseName turns into the test's
// suffix, and the Lua text RunLua executes. Both are pointers into string literals, so the static
// tables stay valid for every test instance.
struct Case
{
    // Used as the gtest parameter name, so it must be unique within its table and may hold only
    // letters, digits and underscores.
    const char* name;
    // Run as one chunk. The case passes only when RunLua reports true for the whole text, so any
    // assert in it that does not hold fails the case.
    const char* script;
};

// Cases on the members every element shares. The scripts expect exact limits. A name of 255
// characters is kept and one of 256 is refused. 20000 bytes of data under one key plus 20000 under
// another is refused, yet replacing the first key's 20000 bytes with another 20000 is accepted. A
// 256-entry array cannot be sent but can be stored with the third argument false, and 255 entries
// can be sent. A ninth child of one parent is refused.
const Case kElementCases[] = {
    {"VectorPropertiesRefuseNonFiniteValues", R"(
        local v = gta.createVehicle(400, {1, 2, 3})
        local nan, inf = 0/0, math.huge
        fails("A vector of finite numbers is expected", set, v, "position", {nan, 0, 0})
        fails("A vector of finite numbers is expected", set, v, "rotation", {0, inf, 0})
        fails("A vector of finite numbers is expected", set, v, "velocity", {0, 0, -inf})
        assert(v.position.x == 1 and v.position.z == 3)
        v.position = {4, 5, 6}
        assert(v.position.y == 5)
    )"},
    {"IdentityOfACreatedVehicle", R"(
        local v = gta.createVehicle(400, {1, 2, 3})
        assert(v.id > 0 and v.type == ELEMENT_VEHICLE and v:isType(ELEMENT_PHYSICAL))
        assert(not v.isLocal and v.isOwner and v.resource == thisResource)
        assert(getElementFromId(v.id) == v and getElementFromId(-1) == nil)
        v.resource = nil
        assert(v.resource == nil)
        v.resource = thisResource
        fails("Only a running resource can own elements", set, v, "resource", findResourceByName("idle"))
        fails("Resource", set, v, "resource", v)
    )"},
    {"NamesAreLookedUpAndCleared", R"(
        local a = gta.createVehicle(400)
        local b = gta.createVehicle(401)
        a.name = "twin"; b.name = "twin"
        assert(getElementFromName("twin") == b)
        b.name = nil
        assert(b.name == nil and getElementFromName("twin") == nil)
    )"},
    {"OverlongNameIsRefused", R"(
        local v = gta.createVehicle(400)
        fails("name is too long", set, v, "name", string.rep("n", 256))
        v.name = string.rep("n", 255)
        assert(#v.name == 255)
    )"},
    {"DataRoundTripsAndKeyWithoutValueRemoves", R"(
        local v = gta.createVehicle(400)
        assert(v:setData("k", 5) == true and v:getData("k") == 5)
        assert(v:setData("k") == true and v:getData("k") == nil)
        assert(v:setData("k") == false)
        v:setData("a", "x"); v:setData("b", nil)
        v:removeAllData()
        assert(v:getData("a") == nil)
    )"},
    {"DataTooLargeForTheWireIsRefused", R"(
        local v = gta.createVehicle(400)
        fails("data is too large", v.setData, v, "big", string.rep("x", 40000))
        assert(v:getData("big") == nil)
        v:setData("half", string.rep("x", 20000))
        fails("data is too large", v.setData, v, "other", string.rep("x", 20000))
        v:setData("half", string.rep("y", 20000))
        fails("data key must be text", v.setData, v, string.rep("k", 256), 1)
        local t = {}
        for i = 1, 256 do t[i] = i end
        fails("data cannot be sent", v.setData, v, "array", t)
        assert(v:setData("array", t, false))
        t[256] = nil
        assert(v:setData("array", t))
        fails("data cannot be sent", v.setData, v, "resource", thisResource)
        assert(v:setData("resource", thisResource, false) and v:getData("resource") == thisResource)
    )"},
    {"DestroyedElementFailsWithScriptError", R"(
        local v = gta.createVehicle(400)
        local flags = v.netFlags
        assert(destroyElement(v) == true)
        fails("", function() return v.id end)
        fails("", function() return v.position end)
        fails("has been destroyed", function() return flags.networked end)
    )"},
    {"WrongClassForThisAndArguments", R"(
        local v = gta.createVehicle(400)
        local b = gta.createBlip(1, {0, 0, 0})
        fails("Vehicle", function() getPlayers()[1]:warpIntoVehicle(b, 0) end)
        fails("Element", destroyElement, 5)
        fails("Client", spawnPlayer, v, {0, 0, 0})
    )"},
    {"ParentsChildrenAndCycles", R"(
        local p = gta.createVehicle(400)
        local kids = {}
        for i = 1, 8 do kids[i] = gta.createBlip(1, {0, 0, 0}); kids[i].parent = p end
        assert(#p.children == 8 and kids[1].parent == p)
        local ninth = gta.createBlip(1, {0, 0, 0})
        fails("already has 8 children", set, ninth, "parent", p)
        assert(ninth.parent == nil)
        fails("its own ancestor", set, p, "parent", kids[1])
        kids[1].parent = nil
        assert(#p.children == 7)
    )"},
    {"DimensionAndDistances", R"(
        local v = gta.createVehicle(400)
        v.dimension = 4
        v.streamInDistance = 10; v.streamOutDistance = 20
        assert(v.dimension == 4 and v.streamInDistance == 10 and v.streamOutDistance == 20)
        fails("stream distance", set, v, "streamInDistance", -1)
    )"},
    {"FlagsReadAndWrite", R"(
        local v = gta.createVehicle(400)
        local f = v.netFlags
        assert(f.registered and f.networked and not f.transient)
        f.transient = true
        assert(v.netFlags.transient)
        fails("", set, f, "registered", false)
    )"},
    {"SyncerPropertyLeavesAForcedSyncerAlone", R"(
        local c = getClients()[1]
        local v = gta.createVehicle(400)
        v:setSyncer(c, true)
        assert(v.syncer == c and v.netFlags.forcedSyncer and v.syncerId == c.index)
        v.syncer = nil
        assert(v.syncer == c)
        v:setSyncer(nil)
        assert(v.syncer == nil and v.syncerId == -1 and not v.netFlags.forcedSyncer)
    )"},
    {"ExistenceForOneClient", R"(
        local c = getClients()[1]
        local v = gta.createVehicle(400)
        assert(v:existsFor(c) and not v:isCreatedFor(c))
        v:setExistsFor(c, false)
        assert(not v:existsFor(c))
        v:clearExistsFor()
        assert(v:existsFor(c))
    )"},
    {"BlipAndPickupHaveNoRotation", R"(
        local b = gta.createBlip(1, {1, 2, 3})
        fails("Unable to get rotation", function() return b.rotation end)
        fails("Unable to set the rotation", set, b, "rotation", {0, 0, 1})
    )"},
};

// Cases on the client class and the console. They rely on the single client that SetUp joins:
// index 0, named Player0, with a player element. getClient(255) is expected to return nil while
// getClient(256) raises an out-of-bounds error. A second spawnPlayer is expected to destroy the
// first element, so reading its id fails.
const Case kClientCases[] = {
    {"ClientIdentity", R"(
        local c = getClients()[1]
        assert(#getClients() == 1 and c.name == "Player0" and c.index == 0 and c.game == GAME_GTA_SA)
        assert(not c.console and not c.administrator and c.ping >= 0 and getConsole().ping == 0)
        assert(getClient(0) == c and getClient(255) == nil)
        fails("index out of bounds", getClient, 256)
        assert(getConsole().console and getConsole().name == "Console" and localClient == getConsole())
        assert(localPlayer == nil)
        assert(getClientFromPlayerElement(c.player) == c)
    )"},
    {"ClientDataAndAdministrator", R"(
        local c = getClients()[1]
        c:setData("score", 3)
        assert(c:getData("score") == 3)
        assert(c:setData("score") == true and c:getData("score") == nil)
        c.administrator = true
        assert(c.administrator)
        fails("data is too large", c.setData, c, "big", string.rep("x", 40000))
    )"},
    {"ConsoleCannotBeDisconnected", R"(
        fails("Cannot disconnect the console", getConsole().disconnect, getConsole())
    )"},
    {"SpawnPlayerTwiceReplacesTheElement", R"(
        local c = getClients()[1]
        local first = spawnPlayer(c, {1, 2, 3}, 0.5, 7)
        assert(c.player == first and first.skin == 7 and first.name == "Player0")
        local second = spawnPlayer(c, {4, 5, 6})
        assert(c.player == second and first ~= second)
        fails("", function() return first.id end)
        c:despawnPlayer()
        assert(c.player == nil)
    )"},
};

// Cases on the gta creation functions and the kind-specific classes. Absolute counts such as
// getTrainCount() == 1 hold because each case starts on a fresh fixture. Counts that would include
// the fixture's player element are taken relative to a before value instead. For example,
// getPedCount() must grow by 2 after one ped and one player are created.
// ServerSettingsAndDefaultDistances expects a new server.streamInDistance to reach only vehicles
// created afterwards: before keeps 100 and a new vehicle gets 30.
const Case kGameCases[] = {
    {"Model124MakesATrain", R"(
        local t = gta.createVehicle(124)
        assert(t:isType(ELEMENT_TRAIN) and t.modelIndex == 124)
        local found = false
        for _, v in ipairs(getVehicles()) do found = found or v == t end
        assert(found and getTrainCount() == 1 and getVehicleCount() == 1)
        t.derailed = true; t.track = 3; t.speed = 2.5
        assert(t.derailed and t.track == 3 and t.speed == 2.5 and t.headlights)
    )"},
    {"PedsIncludePlayers", R"(
        local before = getPedCount()
        gta.createPed(7)
        local p = gta.createPlayer(0)
        assert(getPedCount() == before + 2 and getPlayerCount() >= 2)
        assert(p:isType(ELEMENT_PLAYER) and getElementCount() == #getElements())
    )"},
    {"PickupTypeZeroIsInvalid", R"(
        fails("Pickup type 0 is invalid", gta.createPickup, 1240, {0, 0, 0}, 0)
        local before = getPickupCount()
        gta.createPickup(1240, {0, 0, 0})
        assert(getPickupCount() == before + 1)
    )"},
    {"CreationFunctionsMakeTheirKinds", R"(
        assert(gta.createObject(1337):isType(ELEMENT_OBJECT))
        assert(gta.createBuilding(1337):isType(ELEMENT_BUILDING))
        assert(gta.createSphere({0, 0, 0}, 5):isType(8194))
        assert(game.createBlip(3, {0, 0, 0}):isType(ELEMENT_BLIP))
        local v = gta.createVehicle(400)
        local b = gta.createBlipAttachedTo(v, 0, 2, 0xFF0000FF)
        assert(b.parent == v)
        assert(getMarkerCount() == 1 and getObjectCount() == 1 and getBuildingCount() == 1)
    )"},
    {"VehicleMembers", R"(
        local v = gta.createVehicle(400)
        v.locked = true
        assert(v.locked and v.lockedStatus == 2)
        v.lockedStatus = 6
        fails("invalid vehicle lock status", set, v, "lockedStatus", 7)
        assert(v.lockedStatus == 6)
        v.engine = true; v.strongGrip = true
        assert(v.engine and v.strongGrip)
        v:setColours(1, 2)
        assert(v.colour1 == 1 and v.colour2 == 2 and v.colour3 == 0)
        v.colour3 = 9
        assert(v.colour3 == 9)
        v:fix()
        assert(v:getOccupant(0) == nil and #v:getOccupants() == 0)
        v.heading = 1.0
        assert(math.abs(v.heading - 1.0) < 1e-5)
        v.interior = 3
        assert(v.interior == 3)
    )"},
    {"WarpIntoVehicleSeatsThePed", R"(
        local v = gta.createVehicle(400)
        local p = gta.createPed(7)
        p:warpIntoVehicle(v, 1)
        assert(p.vehicle == v and p.seat == 1 and v:getOccupant(1) == p)
        assert(not p.isEnteringVehicle and not p.isExitingVehicle)
        fails("seat must be 0 to 8", p.warpIntoVehicle, p, v, 9)
        p:warpIntoVehicle(nil, 0)
        assert(p.vehicle == nil and p.seat == -1)
        p:giveWeapon(22, 50, true)
        assert(p.weapon == 22 and p.weaponAmmunition == 50 and p.health == 100 and p.armour == 0)
    )"},
    {"SessionFunctionsAreForGTAIVOnly", R"(
        fails("GTA IV specific function.", gta.quickMatch, getClients()[1], 1, 2)
    )"},
    {"ServerSettingsAndDefaultDistances", R"(
        assert(server.bindIP == "127.0.0.1" and server.httpServer == false and server.rcon == false)
        assert(server.minClientVersion == "1.0.0" and server.syncInterval == 30 and server.logPath == "")
        assert(server.streamInDistance == 100 and server.pickupStreamOutDistance == 100)
        local before = gta.createVehicle(400)
        server.streamInDistance = 30
        assert(gta.createVehicle(400).streamInDistance == 30 and before.streamInDistance == 100)
        fails("stream distance", set, server, "streamOutDistance", -1)
        assert(server.getCVar("nope") == nil)
        assert(server.setPassword("secret") == true and server.setPassword("") == true)
    )"},
    {"CameraFunctionsTakeAClient", R"(
        local c = getClients()[1]
        gta.fadeCamera(c, true, 2.0, 0xFF000000)
        c.cameraInterior = 4
        assert(c.cameraInterior == 4)
        fails("Client", gta.fadeCamera, gta.createVehicle(400), true)
    )"},
};

// gtest builds a new instance for each case, so elements, data, names and server settings changed
// by one script never carry over into another.
class LuaElementTest : public ElementScriptFixture, public testing::WithParamInterface<Case>
{
protected:
    // Runs the base SetUp first and then joins client 0, so the join happens on the fixture's
    // prepared server.
    void SetUp() override
    {
        ElementScriptFixture::SetUp();
        // The first argument becomes the client's index, which ClientIdentity checks with c.index
        // == 0. The vector places the player element at the origin. WrongClassForThisAndArguments
        // reaches it through getPlayers()[1], and ClientIdentity through c.player.
        JoinWithPlayer(0, {0, 0, 0});
    }
};

TEST_P(LuaElementTest, ScriptRunsThrough)
{
    // IdentityOfACreatedVehicle looks this resource up by name to check that a resource that is
    // not running cannot own an element. It is made for every case because the test body does not
    // inspect the parameter.
    MakeResource("idle", {}); // known but never started
    // gtest evaluates the streamed message only when the expectation fails, so the captured log
    // text, including the script's error, is collected and printed only for a failing case.
    EXPECT_TRUE(RunLua(GetParam().script)) << m_Capture.Text();
}

// Name generator shared by the three instantiations. It yields names such as
// Element/LuaElementTest.ScriptRunsThrough/VectorPropertiesRefuseNonFiniteValues.
std::string CaseName(const testing::TestParamInfo<Case>& Info)
{
    return Info.param.name;
}

// Each table gets its own prefix over the same test. A case name therefore only needs to be unique
// within its own table, not across all three.
INSTANTIATE_TEST_SUITE_P(Element, LuaElementTest, testing::ValuesIn(kElementCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Client, LuaElementTest, testing::ValuesIn(kClientCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Game, LuaElementTest, testing::ValuesIn(kGameCases), CaseName);
} // namespace
