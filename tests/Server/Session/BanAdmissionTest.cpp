// Bans at admission, in process on a recording transport (which renders every peer as 1.2.3.4): a
// banned address is refused with reason 7 before anything else is read; unbanning lets it in.
#include <gtest/gtest.h>

#include "Network/PacketIds.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

namespace
{
// m_Banned is the address text put on the ban list. m_bUnbanFirst lifts the ban before the peer
// connects. m_bRefused is the outcome the case expects.
struct BanAdmissionCase
{
    const char* m_Name;
    const char* m_Banned;
    uint64_t m_DurationMs;
    bool m_bUnbanFirst;
    bool m_bRefused;
};

void PrintTo(const BanAdmissionCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

class BanAdmission : public testing::TestWithParam<BanAdmissionCase>
{
protected:
    // Binds to loopback; if the start fails, the captured log is printed.
    void SetUp() override { ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip>")) << m_Capture.Text(); }

    CLogCapture m_Capture;
    CInProcessServer m_Server;
};

TEST_P(BanAdmission, RefusesOnlyTheBannedAddress)
{
    const BanAdmissionCase& Case = GetParam();
    CBanList& Bans = m_Server.Server().GetBanList();
    // The ban starts at the current ticks, so even the hour-long ban is in force when the peer
    // connects.
    Bans.Ban(Case.m_Banned, Case.m_DurationMs, Tarnwell3D::OS::GetTicks());
    if (Case.m_bUnbanFirst)
        Bans.Unban(Case.m_Banned);

    m_Server.Connect(0);
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Bo", 1));
    const auto& Disconnects = m_Server.Transport().m_Disconnects;
    const std::string Refusal = "CONNECT: 1.2.3.4 revoked connection [BANNED]";
    if (Case.m_bRefused)
    {
        EXPECT_EQ(m_Server.Client(0), nullptr);
        ASSERT_EQ(Disconnects.size(), 1u);
        EXPECT_EQ(Disconnects[0].second, 7u);
        EXPECT_NE(m_Capture.Text().find(Refusal), std::string::npos) << m_Capture.Text();
        return;
    }
    EXPECT_NE(m_Server.Client(0), nullptr);
    EXPECT_TRUE(Disconnects.empty());
    EXPECT_EQ(m_Capture.Text().find(Refusal), std::string::npos);
}

const BanAdmissionCase kBanAdmissionCases[] = {
    {"BannedWithoutEnd", "1.2.3.4", 0, false, true},   {"BannedForAnHour", "1.2.3.4", 3600000, false, true},
    {"UnbannedIsAdmitted", "1.2.3.4", 0, true, false}, {"LongerAddressDoesNotMatch", "1.2.3.40", 0, false, false},
    {"PrefixDoesNotMatch", "1.2.3.", 0, false, false},
};

INSTANTIATE_TEST_SUITE_P(Addresses, BanAdmission, testing::ValuesIn(kBanAdmissionCases),
                         [](const testing::TestParamInfo<BanAdmissionCase>& Info)
                         { return std::string(Info.param.m_Name); });

// A ban placed after admission, followed by a frame, leaves the client in place and sends no
// disconnect.
TEST(BanAdmissionConnected, BanDoesNotRemoveAClientAlreadyIn)
{
    CLogCapture Capture;
    CInProcessServer Server;
    ASSERT_TRUE(Server.Start("<bindip>127.0.0.1</bindip>")) << Capture.Text();
    ASSERT_NE(Server.Admit(0, "Bo", 1), nullptr);
    Server.Server().GetBanList().Ban("1.2.3.4", 0, 0);
    Server.Server().OnFrame();
    EXPECT_NE(Server.Client(0), nullptr);
    EXPECT_TRUE(Server.Transport().m_Disconnects.empty());
}
} // namespace
