// End-to-end: the sample free-roam game mode (Lua) run by the built server, played by protocol
// test clients over loopback: each joining client gets its spawned player element and learns it is
// its player, sees the other player nearby, gets the map's vehicles and the one it asks for with
// "/veh", all with colours from the game's colour table, and sees them deleted when the resource
// stops.
#include <fstream>
#include <set>
#include <sstream>

#include "tests/Server/ProtocolWait.h"
#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ElementMessages.h"
#include "tools/ProtocolClient/ProtocolClient.h"

namespace
{
using namespace ProtoClient;

constexpr int kTimeoutMs = 10000;
constexpr uint8_t kGameIII = 1;
constexpr int32_t kPlayerType = 94;
constexpr int32_t kVehicleType = 142;
// In a vehicle's create record after the generic part: model (4), interior, creation flags, the
// vehicle flags (4), the lock state, then four palette colours.
constexpr size_t kColourOffset = 11;

using tColours = std::vector<int>;

// The colour combinations the game's table allows for the model.
std::set<tColours> AllowedColours(int Model)
{
    std::ifstream File(BRINDLE_SOURCE_DIR "/data/builtin/vehiclecolours.conf");
    std::set<tColours> Allowed;
    for (std::string Line; std::getline(File, Line);)
    {
        if (Line.empty() || Line[0] == '#')
            continue;
        std::istringstream Fields(Line);
        int Read = -1;
        tColours Colours(4, 0);
        if (!(Fields >> Read) || Read != Model || !(Fields >> Colours[0] >> Colours[1]))
            continue;
        Fields >> Colours[2] >> Colours[3];
        for (int& Colour : Colours)
            Colour &= 0xFF;
        Allowed.insert(Colours);
    }
    return Allowed;
}

class FreeroamEndToEnd : public ServerProcess
{
protected:
    void SetUp() override
    {
        ServerProcess::SetUp();
        const std::string Copy = "cp -r '" BRINDLE_SOURCE_DIR "/sample/resources' '" + m_Folder + "/'";
        ASSERT_EQ(std::system(Copy.c_str()), 0);
        m_Port = FindFreePort();
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) +
                    "</port><httpserver>false</httpserver><game>gta:iii</game><streaminterval>500</streaminterval>"
                    "<resources><resource src=\"freeroam\"/></resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }

    void Join(CProtocolClient& Client, const std::string& Nickname)
    {
        ASSERT_TRUE(JoinServer(Client, m_Port, Nickname, kGameIII, kTimeoutMs));
    }

    // Pumps the client until Predicate holds for a message (which is taken off the queue).
    template <typename P> static bool WaitUntil(CProtocolClient& Client, P Predicate)
    {
        return WaitForMessage(Client, kTimeoutMs, Predicate);
    }
    // Waits for creates until Wanted elements of the type arrived; collects them.
    static std::vector<tElementCreate> WaitForCreates(CProtocolClient& Client, int32_t Type, size_t Wanted)
    {
        std::vector<tElementCreate> Found;
        WaitUntil(Client,
                  [&](const tMessage& Message)
                  {
                      std::vector<tElementCreate> Elements;
                      if (Message.id != MSG_ELEMENT_CREATE || !DecodeElementCreate(Message.payload, Elements))
                          return false;
                      for (const tElementCreate& Element : Elements)
                          if (Element.type == Type)
                              Found.push_back(Element);
                      return Found.size() >= Wanted;
                  });
        return Found;
    }
    static int32_t ModelOf(const tElementCreate& Element)
    {
        int32_t Model = -1;
        if (Element.rest.size() >= 4)
            memcpy(&Model, Element.rest.data(), 4);
        return Model;
    }
    static void ExpectTableColours(const tElementCreate& Vehicle)
    {
        ASSERT_GE(Vehicle.rest.size(), kColourOffset + 4);
        const tColours Colours(Vehicle.rest.begin() + kColourOffset, Vehicle.rest.begin() + kColourOffset + 4);
        const std::set<tColours> Allowed = AllowedColours(ModelOf(Vehicle));
        ASSERT_FALSE(Allowed.empty()) << "model " << ModelOf(Vehicle);
        EXPECT_EQ(Allowed.count(Colours), 1u) << "model " << ModelOf(Vehicle);
    }

    uint16_t m_Port = 0;
};

TEST_F(FreeroamEndToEnd, PlayersVehiclesAndTheMapReachClientsAndLeaveWithTheResource)
{
    CProtocolClient A;
    Join(A, "Alice");
    const std::vector<tElementCreate> Players = WaitForCreates(A, kPlayerType, 1);
    ASSERT_EQ(Players.size(), 1u) << Console();
    EXPECT_EQ(Players[0].name, "Alice");
    const int32_t PlayerA = Players[0].id;
    ASSERT_TRUE(WaitUntil(A,
                          [&](const tMessage& M)
                          {
                              int32_t Id;
                              return M.id == MSG_PLAYER && DecodePlayer(M.payload, Id) && Id == PlayerA;
                          }))
        << Console();

    const std::vector<tElementCreate> MapVehicles = WaitForCreates(A, kVehicleType, 2);
    ASSERT_EQ(MapVehicles.size(), 2u) << Console();
    for (const tElementCreate& Vehicle : MapVehicles)
        ExpectTableColours(Vehicle);

    ASSERT_TRUE(A.SendCommand("veh", "92"));
    const std::vector<tElementCreate> Asked = WaitForCreates(A, kVehicleType, 1);
    ASSERT_EQ(Asked.size(), 1u) << Console();
    EXPECT_EQ(ModelOf(Asked[0]), 92);
    ExpectTableColours(Asked[0]);

    CProtocolClient B;
    Join(B, "Bob");
    bool bSeesAlice = false;
    WaitUntil(B,
              [&](const tMessage& Message)
              {
                  std::vector<tElementCreate> Elements;
                  if (Message.id == MSG_ELEMENT_CREATE && DecodeElementCreate(Message.payload, Elements))
                      for (const tElementCreate& Element : Elements)
                          bSeesAlice = bSeesAlice || Element.id == PlayerA;
                  return bSeesAlice;
              });
    EXPECT_TRUE(bSeesAlice) << Console();

    Type("stop freeroam");
    std::set<int32_t> Gone;
    WaitUntil(A,
              [&](const tMessage& Message)
              {
                  std::vector<int32_t> Ids;
                  if (Message.id == MSG_ELEMENT_DELETE && DecodeElementDelete(Message.payload, Ids))
                      Gone.insert(Ids.begin(), Ids.end());
                  return Gone.count(MapVehicles[0].id) && Gone.count(MapVehicles[1].id) && Gone.count(Asked[0].id);
              });
    EXPECT_EQ(Gone.count(MapVehicles[0].id) + Gone.count(MapVehicles[1].id) + Gone.count(Asked[0].id), 3u) << Console();
    EXPECT_EQ(Gone.count(PlayerA), 0u); // players belong to no resource
    EXPECT_EQ(Console().find("SCRIPT ERROR"), std::string::npos) << Console();
}
} // namespace
