// End-to-end: the built server tells joining and joined protocol clients which resources run, and
// serves each client file listed in meta.xml by its download name to curl, byte for byte.
#include <enet/enet.h>
#include <zlib.h>

#include "tests/Server/CurlCommand.h"
#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ProtocolClient.h"

using namespace ProtoClient;

namespace
{
// Each Connect, Admit and WaitFor call takes this as milliseconds, so a single step waits at most
// 10 seconds before the test reports a failure.
constexpr int kTimeoutMs = 10000; // generous: the machine is shared

// Runs zlib's CRC-32 with an initial value of 0 over every byte of the string. The server's file
// CRCs and its stopped-resource checksums are compared against this value.
uint32_t Crc32(const std::string& Bytes)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(Bytes.data()), Bytes.size()));
}

// Every byte value, zero included, in a file bigger than one copy block.
std::string BinaryContent()
{
    std::string Content;
    uint32_t Seed = 12345;
    // The loop writes 1300 * 1024 = 1,331,200 bytes.
    for (size_t i = 0; i < 1300 * 1024; ++i)
    {
        // A linear congruential step in uint32_t arithmetic, which wraps modulo 2^32. The seed is
        // fixed, so every run writes and expects the same file.
        Seed = Seed * 1103515245u + 12345u;
        // Keeps bits 16 to 23 of the state as the next byte, so zero and high bytes both appear.
        Content.push_back(static_cast<char>(Seed >> 16));
    }
    return Content;
}

// Every test gets a fresh server. Arena is configured to start and has a server script, a client
// script and a binary client file. Extra exists only on disk.
class ResourceDistributionEndToEnd : public ServerProcess
{
protected:
    // Runs once before the suite's first test, ahead of any CProtocolClient connecting.
    static void SetUpTestSuite() { enet_initialize(); }

    void SetUp() override
    {
        // The base set-up runs before this fixture writes any file, config or port.
        ServerProcess::SetUp();
        // Only the client entries should reach players. The first test expects one script and one
        // file, so server.lua must stay out of the announcement.
        WriteFile("resources/arena/meta.xml", R"(<meta>
            <script src="server.lua" type="server" language="lua"/>
            <script src="client.lua" type="client" language="lua"/>
            <file src="images/Logo.bin" type="client"/>
        </meta>)");
        // The server script gives players a way to have a script, not the console, start Extra.
        WriteFile("resources/arena/server.lua", R"(
            addCommandHandler("startextra", function() findResourceByName("extra"):start() end)
        )");
        WriteFile("resources/arena/client.lua", kClientScript);
        // m_Logo is a member initialiser, so it is already filled when SetUp writes it. The tests
        // compare against the same bytes.
        WriteFile("resources/arena/images/Logo.bin", m_Logo);
        // Extra is spelled with a capital E and is left out of the config's resources list. It
        // stays stopped until a test starts it, and its mixed case matters to the stop checksum.
        WriteFile("resources/Extra/meta.xml", R"(<meta><file src="notes.txt" type="client"/></meta>)");
        WriteFile("resources/Extra/notes.txt", "notes");
        m_Port = FindFreePort();
        m_HttpPort = FindFreePort();
        // Only arena is listed, so arena is the only resource running when a client first joins.
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) + "</port><httpport>" +
                    std::to_string(m_HttpPort) + "</httpport><game>gta:vc</game>" +
                    "<resources><resource src=\"arena\"/></resources>");
        StartWithConsole({});
        // Waiting for this line makes sure arena has started before any client can join.
        ASSERT_TRUE(WaitForConsole("Resources loaded", 10s)) << Console();
    }

    // Joins and returns what the join's PACKET_RESOURCE_START listed; the queue keeps the rest.
    std::vector<tResourceInfo> JoinAs(CProtocolClient& Client, const std::string& Nickname)
    {
        tConnectOptions Options;
        Options.port = m_Port;
        Options.nickname = Nickname;
        Options.game = 2;
        std::vector<tResourceInfo> Resources;
        tMessage Message;
        // Admit is only tried once Connect succeeds. EXPECT is used rather than ASSERT because
        // this method returns a value. On failure Resources stays empty, and the callers' size
        // checks then fail.
        EXPECT_TRUE(Client.Connect(Options, kTimeoutMs) && Client.Admit({}, kTimeoutMs)) << Console();
        // Sending the joined-game message is what makes the server announce the running resources.
        EXPECT_TRUE(Client.Send(EncodeJoinedGame()));
        EXPECT_TRUE(Client.WaitFor(MSG_RESOURCE_START, &Message, kTimeoutMs)) << Console();
        EXPECT_TRUE(DecodeResourceStart(Message.payload, Resources));
        // The method returns only after join-complete, so the announcement must come before it.
        EXPECT_TRUE(Client.WaitFor(MSG_JOIN_COMPLETE, &Message, kTimeoutMs)) << Console();
        return Resources;
    }

    // The names of the resources one PACKET_RESOURCE_START announces.
    static std::vector<std::string> AwaitStarted(CProtocolClient& Client)
    {
        tMessage Message;
        std::vector<tResourceInfo> Resources;
        // The names keep the order in which the message lists them.
        EXPECT_TRUE(Client.WaitFor(MSG_RESOURCE_START, &Message, kTimeoutMs));
        EXPECT_TRUE(DecodeResourceStart(Message.payload, Resources));
        std::vector<std::string> Names;
        for (const tResourceInfo& Resource : Resources)
            Names.push_back(Resource.name);
        return Names;
    }

    // Returns the checksum from the next stop message, or 0 when none arrives or it fails to
    // decode.
    static uint32_t AwaitStopped(CProtocolClient& Client)
    {
        tMessage Message;
        uint32_t Checksum = 0;
        EXPECT_TRUE(Client.WaitFor(MSG_RESOURCE_STOP, &Message, kTimeoutMs));
        EXPECT_TRUE(DecodeResourceStop(Message.payload, Checksum));
        return Checksum;
    }

    // Counts the messages with this id that sit in the client's queue, without waiting. Each match
    // adds 1, because the bool converts to 1.
    static size_t CountQueued(CProtocolClient& Client, uint32_t Id)
    {
        size_t Count = 0;
        for (const tMessage& Message : Client.GetQueue())
            Count += Message.id == Id;
        return Count;
    }

    std::string Url(const std::string& Path) const { return "http://127.0.0.1:" + std::to_string(m_HttpPort) + Path; }

    // The announcement must carry this text byte for byte as the client script's content.
    static constexpr const char* kClientScript = "addEventHandler('OnClientReady', function() end)\n";
    const std::string m_Logo = BinaryContent();
    // Both ports stay 0 until SetUp picks free ones.
    uint16_t m_Port = 0;
    uint16_t m_HttpPort = 0;
};

TEST_F(ResourceDistributionEndToEnd, JoiningClientGetsTheRunningResourcesAndDownloadsTheirFiles)
{
    CProtocolClient Client;
    const std::vector<tResourceInfo> Resources = JoinAs(Client, "Alice");
    // Extra is not running, so arena must be the only resource announced.
    ASSERT_EQ(Resources.size(), 1u) << Console();
    const tResourceInfo& Arena = Resources[0];
    EXPECT_EQ(Arena.name, "arena");
    // server.lua is a server script, so client.lua is the only script sent.
    ASSERT_EQ(Arena.scripts.size(), 1u);
    EXPECT_EQ(Arena.scripts[0].kind, 1);
    EXPECT_EQ(Arena.scripts[0].path, "client.lua");
    EXPECT_EQ(Arena.scripts[0].content, kClientScript);
    ASSERT_EQ(Arena.files.size(), 1u);
    const tResourceInfo::tFile& Logo = Arena.files[0];
    EXPECT_EQ(Logo.path, "images/Logo.bin");
    EXPECT_EQ(Logo.size, m_Logo.size());
    EXPECT_EQ(Logo.crc, Crc32(m_Logo));

    // The file is fetched by the download name the announcement gave, under the resource's web
    // path. The response is also written to a file in the test folder.
    const tCurlReply Reply = RunCurl("", Url("/resources/arena/" + Logo.downloadName), m_Folder + "/download.bin");
    EXPECT_EQ(Reply.m_Status, 200);
    // Comparing with EXPECT_TRUE keeps a failure from printing two strings of 1.3 MB each. The
    // message reports only the downloaded size.
    EXPECT_TRUE(Reply.m_Body == m_Logo) << "the download differs from the file, " << Reply.m_Body.size() << " bytes";
    // The resource's own tree is not what the web folder serves.
    EXPECT_EQ(RunCurl("", Url("/resources/arena/images/Logo.bin"), m_Folder + "/direct.bin").m_Status, 404);
}

TEST_F(ResourceDistributionEndToEnd, StartsAndStopsReachEveryClientOnce)
{
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");
    Alice.SendCommand("startextra", ""); // a script starts it: clients hear of it all the same
    // The start triggered by the command reaches the client that sent it.
    EXPECT_EQ(AwaitStarted(Alice), std::vector<std::string>{"Extra"}) << Console();

    CProtocolClient Bob;
    std::vector<std::string> Joined;
    for (const tResourceInfo& Resource : JoinAs(Bob, "Bob"))
        Joined.push_back(Resource.name);
    // Join order is not checked, so the names are sorted. "Extra" sorts before "arena" because
    // capital letters come first in ASCII.
    std::sort(Joined.begin(), Joined.end());
    EXPECT_EQ(Joined, (std::vector<std::string>{"Extra", "arena"}));
    // Gives any duplicate announcement 300 ms to arrive before the queue is counted.
    Bob.Pump(300);
    EXPECT_EQ(CountQueued(Bob, MSG_RESOURCE_START), 0u) << "a resource running before the join came again";

    // Clients know a stopped resource by the checksum of its lower-cased name.
    Type("stop EXTRA");
    EXPECT_EQ(AwaitStopped(Alice), Crc32("extra")) << Console();
    EXPECT_EQ(AwaitStopped(Bob), Crc32("extra"));
    // A restart reaches a client as a stop followed by a start of the same resource.
    Type("restart arena");
    EXPECT_EQ(AwaitStopped(Bob), Crc32("arena")) << Console();
    EXPECT_EQ(AwaitStarted(Bob), std::vector<std::string>{"arena"});
}

TEST_F(ResourceDistributionEndToEnd, AResourceThatFailsToStartIsNeverAnnounced)
{
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");
    WriteFile("resources/broken/meta.xml", R"(<meta><script src="s.lua" type="server" language="lua"/></meta>)");
    WriteFile("resources/broken/s.lua", "this is not lua");
    // The broken folder was written after start-up, so a refresh is needed before the server can
    // start it.
    Type("refresh");
    Type("start broken");
    Type("start Extra");
    // Extra was started after broken, so the first announcement naming only Extra shows that
    // broken's failed start sent nothing.
    EXPECT_EQ(AwaitStarted(Alice), std::vector<std::string>{"Extra"}) << Console();
    Alice.Pump(200);
    // A failed start must not produce a stop message either.
    EXPECT_EQ(CountQueued(Alice, MSG_RESOURCE_STOP), 0u) << Console();
    EXPECT_NE(Console().find("START: Resource broken failed to load!"), std::string::npos) << Console();
}
} // namespace
