// End-to-end bans: the built server reads "banlist.txt" beside it at start-up and refuses a banned
// address with reason 7, while a file with broken lines and ended bans still admits everyone else.
#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ProtocolClient.h"

namespace
{
using namespace ProtoClient;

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
    std::ofstream(m_Folder + "/banlist.txt") << Case.m_File;
    const uint16_t Port = FindFreePort(SOCK_DGRAM);
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(Port) + "</port><httpserver>false</httpserver>");
    Start({"-noinput"}, false);
    ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();

    tConnectOptions Options;
    Options.port = Port;
    Options.nickname = "Eve";
    Options.game = 1;
    CProtocolClient Client;
    ASSERT_TRUE(Client.Connect(Options, kTimeoutMs));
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
