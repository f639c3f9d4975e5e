// Chat and commands from a client: a burst passes, then lines beyond `chatrate` are dropped with a
// throttled warning; other clients keep their own allowance; the limit can be turned off.
#include <gtest/gtest.h>

#include "Network/PacketIds.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

namespace
{
using Bytes = std::vector<uint8_t>;

size_t CountOf(const std::string& Text, const std::string& Needle)
{
    size_t Count = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1))
        ++Count;
    return Count;
}

Bytes Chat(const std::string& Text)
{
    Bytes Payload = {uint8_t(Text.size()), 0, 0, 0};
    Payload.insert(Payload.end(), Text.begin(), Text.end());
    return Payload;
}

class ChatAllowanceTest : public testing::Test
{
protected:
    void Start(const std::string& Extra)
    {
        ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip>" + Extra)) << m_Capture.Text();
        m_Server.Admit(1, "Spammer", 1);
        m_Server.Admit(2, "Calm", 1);
    }

    CLogCapture m_Capture; // first: the context outlives the server
    CInProcessServer m_Server;
};

TEST_F(ChatAllowanceTest, LinesBeyondTheRateAreDroppedWithAThrottledWarning)
{
    Start("<chatrate>3</chatrate>");
    for (int Line = 0; Line < 200; ++Line)
        m_Server.Send(1, PACKET_CHAT, Chat("spam"));
    m_Server.Send(2, PACKET_CHAT, Chat("hello"));
    const std::string Log = m_Capture.Text();
    EXPECT_EQ(CountOf(Log, "Spammer: spam"), 6u) << Log; // a burst of twice the rate
    EXPECT_EQ(CountOf(Log, "Calm: hello"), 1u);
    // The warning shares its address's few lines a minute with the other lines about it.
    const size_t Warnings = CountOf(Log, "sends chat and commands faster than 3 a second");
    EXPECT_GE(Warnings, 1u);
    EXPECT_LE(Warnings, 5u);
}

TEST_F(ChatAllowanceTest, CommandsShareTheAllowance)
{
    Start("<chatrate>1</chatrate>");
    const Bytes Command = {3, 0, 0, 0, 'x', 'y', 'z', 0, 0, 0, 0};
    m_Server.Send(1, PACKET_COMMAND, Command);
    m_Server.Send(1, PACKET_COMMAND, Command);
    m_Server.Send(1, PACKET_CHAT, Chat("after two commands"));
    EXPECT_EQ(CountOf(m_Capture.Text(), "after two commands"), 0u);
}

TEST_F(ChatAllowanceTest, RateZeroTurnsTheLimitOff)
{
    Start("<chatrate>0</chatrate>");
    for (int Line = 0; Line < 100; ++Line)
        m_Server.Send(1, PACKET_CHAT, Chat("free"));
    EXPECT_EQ(CountOf(m_Capture.Text(), "Spammer: free"), 100u);
}

TEST_F(ChatAllowanceTest, ARateOutOfRangeStopsStartUp)
{
    EXPECT_FALSE(m_Server.Start("<bindip>127.0.0.1</bindip><chatrate>-1</chatrate>"));
    EXPECT_NE(m_Capture.Text().find("The chatrate must be between 0 and 1000!"), std::string::npos);
}
} // namespace
