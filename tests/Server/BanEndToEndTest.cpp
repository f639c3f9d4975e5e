// End-to-end bans: the built server reads "banlist.txt" beside it at start-up and refuses a banned
// address with reason 7, while a file with broken lines and ended bans still admits everyone else.
#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/RConClient/RConClient.h"

namespace
{
using namespace ProtoClient;

// Shared by both the client and the remote console waits.
constexpr int kTimeoutMs = 10000;

struct BanFileCase
{
    const char* m_Name;
    const char* m_File;
    uint32_t m_Reason; // 0: admitted
};

void PrintTo(const BanFileCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

class BanEndToEnd : public ServerProcess, public testing::WithParamInterface<BanFileCase>
{
};

TEST_P(BanEndToEnd, RefusesTheAddressesInTheFile)
{
    const BanFileCase& Case = GetParam();
    // Written before Start, because the server reads banlist.txt at start-up.
    std::ofstream(m_Folder + "/banlist.txt") << Case.m_File;
    const uint16_t Port = FindFreePort();
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(Port) + "</port><httpserver>false</httpserver>");
    // The console banner below is awaited before connecting, so the ban list is already loaded.
    Start({"-noinput"}, false);
    ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();

    tConnectOptions Options;
    Options.port = Port;
    Options.nickname = "Eve";
    Options.game = 1;
    CProtocolClient Client;
    ASSERT_TRUE(Client.Connect(Options, kTimeoutMs));
    // An admitted case ends once admission succeeds; a refused case must instead see a disconnect
    // with the expected reason and the BANNED log line.
    if (Case.m_Reason == 0)
    {
        EXPECT_TRUE(Client.Admit({}, kTimeoutMs)) << Console();
        return;
    }
    ASSERT_TRUE(Client.WaitForDisconnect(kTimeoutMs)) << Console();
    EXPECT_EQ(Client.GetDisconnectReason(), Case.m_Reason);
    EXPECT_TRUE(WaitForConsole("CONNECT: 127.0.0.1 revoked connection [BANNED]", 5s)) << Console();
}

const BanFileCase kBanFileCases[] = {
    {"BannedWithoutEnd", "127.0.0.1 0\n", 7},
    {"BannedAfterBrokenLines", "garbage\n127.0.0.2 x\n127.0.0.1 99999999999999\n", 7},
    {"BanOver", "127.0.0.1 1000\n", 0},
    {"OtherAddress", "127.0.0.10 0\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Files, BanEndToEnd, testing::ValuesIn(kBanFileCases),
                         [](const testing::TestParamInfo<BanFileCase>& Info)
                         { return std::string(Info.param.m_Name); });
} // namespace

namespace
{
// A script bans the loopback address; the operator lifts the ban over the remote console.
TEST_F(ServerProcess, ScriptBansAndTheOperatorUnbans)
{
    std::system(("mkdir -p '" + m_Folder + "/resources/guard'").c_str());
    std::ofstream(m_Folder + "/resources/guard/meta.xml")
        << "<meta><script src=\"main.lua\" type=\"server\" language=\"lua\"/></meta>";
    std::ofstream(m_Folder + "/resources/guard/main.lua") << R"(
        server.banIP("127.0.0.1")
        server.banIP("10.0.0.1", 60000)
        print("banned " .. tostring(server.isIPBanned("127.0.0.1")) .. " " .. tostring(server.unbanIP("10.9.9.9")))
        local ok = pcall(server.banIP, "10.0.0.2", -1)
        print("negative refused " .. tostring(not ok) .. " " .. tostring(server.isIPBanned("10.0.0.2")))
    )";
    const uint16_t Port = FindFreePort();
    const uint16_t RConPort = FindFreePort();
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(Port) +
                "</port><httpserver>false</httpserver><rcon>true</rcon><rconport>" + std::to_string(RConPort) +
                "</rconport><rconpassword>pw</rconpassword><resources><resource src=\"guard\"/></resources>");
    Start({"-noinput"}, false);
    ASSERT_TRUE(WaitForConsole("banned true false", 10s)) << Console();
    EXPECT_TRUE(WaitForConsole("negative refused true false", 5s)) << Console();
    // A script ban without a duration is saved to banlist.txt with 0 as its second field.
    EXPECT_NE(ReadFile(m_Folder + "/banlist.txt").find("127.0.0.1 0\n"), std::string::npos);

    tConnectOptions Options;
    Options.port = Port;
    Options.nickname = "Eve";
    Options.game = 1;
    {
        CProtocolClient Client;
        ASSERT_TRUE(Client.Connect(Options, kTimeoutMs));
        ASSERT_TRUE(Client.WaitForDisconnect(kTimeoutMs)) << Console();
        EXPECT_EQ(Client.GetDisconnectReason(), 7u);
    }

    RConClient::CRConClient Operator;
    std::string Error;
    ASSERT_TRUE(Operator.Connect("127.0.0.1", RConPort, Error)) << Error;
    ASSERT_TRUE(Operator.SendAuth("pw"));
    RConClient::tReply Reply;
    ASSERT_TRUE(Operator.WaitForReply(Reply, kTimeoutMs));
    // The test requires the value 1 in the auth reply before it sends commands.
    ASSERT_EQ(Reply.m_Value, 1);
    ASSERT_TRUE(Operator.SendCommand("/unban 127.0.0.1"));
    ASSERT_TRUE(Operator.WaitForReply(Reply, kTimeoutMs));
    EXPECT_EQ(Reply.m_Text, "Unbanned 127.0.0.1");
    // With no address given, /ban answers with its usage text.
    ASSERT_TRUE(Operator.SendCommand("/ban"));
    ASSERT_TRUE(Operator.WaitForReply(Reply, kTimeoutMs));
    EXPECT_EQ(Reply.m_Text, "Usage: ban <address> [milliseconds]");

    // After the unban, the same address is admitted and its line is gone from banlist.txt.
    CProtocolClient Client;
    ASSERT_TRUE(Client.Connect(Options, kTimeoutMs));
    EXPECT_TRUE(Client.Admit({}, kTimeoutMs)) << Console();
    EXPECT_EQ(ReadFile(m_Folder + "/banlist.txt").find("127.0.0.1"), std::string::npos);
}
} // namespace
