// End-to-end: the built server announces itself to the listing double on loopback: the
// registration, a joining and a leaving player, a log line from the service, and a new
// registration after the service drops the connection. With the listing off nothing is sent.
#include <enet/enet.h>

#include "tests/Server/ListingServiceDouble.h"
#include "tests/Server/ProtocolWait.h"
#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ProtocolClient.h"

using namespace ProtoClient;

namespace
{
constexpr int kTimeoutMs = 10000; // generous: the machine is shared

// Message ids recorded by the listing double; the name message, id 4, is checked by number below.
enum eListed : uint32_t
{
    REGISTER = 0,
    PLAYER_ADD = 1,
    PLAYER_REMOVE = 2,
};

class ListingEndToEnd : public ServerProcess
{
protected:
    // enet_initialize runs once for the suite, before any protocol client is created.
    static void SetUpTestSuite() { enet_initialize(); }

    void StartWithListing(bool bAnnounce)
    {
        // The double must listen first, because its port goes into serverlistingurl below.
        ASSERT_TRUE(m_Listing.Start());
        // The Lua resource sets the game mode sent at registration and adds a rename command that
        // sets server.name.
        WriteFile("resources/named/meta.xml", R"(<meta><script src="s.lua" type="server" language="lua"/></meta>)");
        WriteFile("resources/named/s.lua", R"(
            server.gameMode = "Scripted"
            addCommandHandler("rename", function(command, parameters) server.name = parameters end)
        )");
        m_Port = FindFreePort();
        // serverbrowser turns announcing on or off; the HTTP server is off and logs go to logs/ so
        // LogFile can read them.
        WriteConfig("<logpath>logs</logpath><bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) +
                    "</port><httpserver>false</httpserver><servername>Listed</servername><serverbrowser>" +
                    (bAnnounce ? "true" : "false") +
                    "</serverbrowser><serverlistingurl>127.0.0.1:" + std::to_string(m_Listing.GetPort()) +
                    "</serverlistingurl><resources><resource src=\"named\"/></resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }

    void Join(CProtocolClient& Client, const std::string& Nickname)
    {
        tConnectOptions Options;
        Options.port = m_Port;
        Options.nickname = Nickname;
        Options.game = 1; // gta:iii, the server's game
        ASSERT_TRUE(Client.Connect(Options, kTimeoutMs) && Client.Admit({}, kTimeoutMs)) << Console();
    }

    // Ids of all recorded messages in arrival order, taken from a copy made under the double's
    // lock.
    std::vector<uint32_t> Ids()
    {
        std::vector<uint32_t> Ids;
        for (const CListingServiceDouble::tMessage& Message : m_Listing.GetMessages())
            Ids.push_back(Message.m_Id);
        return Ids;
    }

    std::string LogFile() { return ReadFile(m_Folder + "/logs/ServerLog.log"); }

    CListingServiceDouble m_Listing;
    uint16_t m_Port = 0;
};

TEST_F(ListingEndToEnd, AnnouncesUpdatesAndReconnectsAfterTheServiceDrops)
{
    StartWithListing(true);
    ASSERT_TRUE(m_Listing.WaitForMessages(1, 10s)) << Console();
    // Each text in the registration follows its length: 6 before Listed, 8 before Scripted.
    EXPECT_NE(m_Listing.GetMessages()[0].m_Payload.find("\x06Listed\x08Scripted"), std::string::npos);

    CProtocolClient Alice;
    Join(Alice, "Alice");
    ASSERT_TRUE(m_Listing.WaitForMessages(2, 10s)) << Console();
    // The length 15 is given explicitly because the payload starts with a zero byte: 1 + 1 + 5 for
    // Alice + 1 + 7 for gta:iii.
    EXPECT_EQ(m_Listing.GetMessages()[1].m_Payload, std::string("\x00\x05"
                                                                "Alice\x07gta:iii",
                                                                15));
    CProtocolClient Bob;
    Join(Bob, "Bob");
    Bob.Disconnect();
    ASSERT_TRUE(m_Listing.WaitForMessages(4, 10s)) << Console();
    // Bob joining and then leaving adds a second PLAYER_ADD and one PLAYER_REMOVE.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{REGISTER, PLAYER_ADD, PLAYER_ADD, PLAYER_REMOVE}));
    EXPECT_EQ(m_Listing.GetMessages()[3].m_Payload, std::string("\x01", 1));

    // A script renames the server: the listing and every client hear of it.
    Type("rename Renamed by script");
    // The client heard the first name on joining; the new one follows.
    EXPECT_TRUE(WaitForMessage(Alice, kTimeoutMs,
                               [](const tMessage& Message)
                               {
                                   std::string Name;
                                   return Message.id == MSG_SERVER_NAME && DecodeText(Message.payload, Name) &&
                                          Name == "Renamed by script";
                               }))
        << Console();
    ASSERT_TRUE(m_Listing.WaitForMessages(5, 10s)) << Console();
    EXPECT_EQ(m_Listing.GetMessages()[4].m_Id, 4u); // the listing's name message
    // 0x11 is 17, the length of "Renamed by script".
    EXPECT_EQ(m_Listing.GetMessages()[4].m_Payload, "\x11Renamed by script");

    // A level 4 line must reach the console now and the log file as a [WARN] line, which is
    // checked after quit.
    ASSERT_TRUE(m_Listing.SendLog(4, "listing says hello"));
    ASSERT_TRUE(WaitForConsole("listing says hello", 10s)) << Console();

    m_Listing.Drop();
    ASSERT_TRUE(WaitForConsole("Disconnected from server listing", 10s)) << Console();
    ASSERT_TRUE(m_Listing.WaitForMessages(6, 20s)) << Console(); // the retry comes after about 5 seconds
    // The sixth message must be a fresh registration listing the players still connected: Alice,
    // but not Bob, who left.
    const CListingServiceDouble::tMessage Again = m_Listing.GetMessages()[5];
    EXPECT_EQ(Again.m_Id, REGISTER);
    EXPECT_NE(Again.m_Payload.find("\x05"
                                   "Alice"),
              std::string::npos); // Alice is still there
    EXPECT_EQ(Again.m_Payload.find("\x03"
                                   "Bob"),
              std::string::npos);
    // Two upgrade requests in all: the first connection and the one made after the drop.
    EXPECT_EQ(m_Listing.GetVisits().size(), 2u);
    // Pumping lets a disconnect register before IsConnected is asked.
    Alice.Pump(100);
    EXPECT_TRUE(Alice.IsConnected()); // the listing never touches the game

    Type("quit");
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
    const std::string Log = LogFile();
    EXPECT_NE(Log.find("[WARN]    listing says hello"), std::string::npos) << Log;
    EXPECT_NE(Log.find("Connecting to the server listing..."), std::string::npos);
    EXPECT_NE(Log.find("Connected to the server listing"), std::string::npos);
}

TEST_F(ListingEndToEnd, NothingIsAnnouncedWithTheListingOff)
{
    StartWithListing(false);
    CProtocolClient Alice;
    Join(Alice, "Alice");
    // Gives the server half a second in which it could have announced before the double is
    // checked.
    Alice.Pump(500);
    EXPECT_TRUE(m_Listing.GetVisits().empty());
    EXPECT_TRUE(m_Listing.GetMessages().empty());
    EXPECT_EQ(Console().find("server listing"), std::string::npos) << Console();
}
} // namespace
