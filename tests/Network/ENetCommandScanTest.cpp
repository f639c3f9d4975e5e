// The read-ahead of ENet's wire format: datagram headers, and the messages a datagram's commands
// start or continue, built by hand in ENet's byte order. A scan that misses a command, reads a
// length wrongly or walks past where ENet's parser stops would let a long message through.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Network/ENetCommandScan.h"
#include "tests/Network/ENetCommands.h"

namespace
{
using namespace ENetCommands;

// Each case pairs the command bytes a datagram carries after its header with the messages the scan
// must report, in order.
struct MessagesCase
{
    const char* name;
    Bytes commands;
    std::vector<std::pair<uint8_t, size_t>> expected; // channel and whole length of each message
};

// A fragment reports the total it names, not its own payload: a one-byte fragment expects 1 << 20.
// A leading unknown or zero command byte ends the scan, so the valid send after it goes
// unreported.
const MessagesCase kMessagesCases[] = {
    {"Reliable", Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 40), {{0, 40}}},
    {"Unreliable", Send(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE, 1, 700), {{1, 700}}},
    {"Unsequenced", Send(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED, 2, 9), {{2, 9}}},
    {"FragmentNamesTheWholeMessage", Send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 1, 1, 1 << 20), {{1, 1 << 20}}},
    {"UnreliableFragment", Send(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT, 7, 3, 5000), {{7, 5000}}},
    {"SeveralAmongOtherCommands",
     Join({Ping(), Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 12), Ping(),
           Send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 3, 2, 70000)}),
     {{0, 12}, {3, 70000}}},
    {"NoCommands", {}, {}},
    // Where ENet's parser stops, the scan stops: nothing after it reaches ENet either.
    {"PayloadPastTheEnd",
     Join({Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 12),
           CutShort(Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 1, 30), 1)}),
     {{0, 12}}},
    {"CommandCutShort", CutShort(Send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 0, 0, 1 << 20), 1), {}},
    {"UnknownCommand", Join({Bytes{0x0D, 0, 0, 0}, Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 12)}), {}},
    {"CommandNone", Join({Bytes{0x00, 0, 0, 0}, Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 12)}), {}},
};

class MessagesTest : public ::testing::TestWithParam<MessagesCase>
{
};

TEST_P(MessagesTest, EverySendCommandIsSeenWithItsWholeLength)
{
    const MessagesCase& c = GetParam();
    std::vector<std::pair<uint8_t, size_t>> seen;
    // Expected true even for cut-short or unknown commands: a malformed tail ends the walk without
    // failing it.
    EXPECT_TRUE(VisitENetMessages(c.commands.data(), c.commands.size(),
                                  [&](const tENetMessage& message)
                                  {
                                      // Keeping channel and length in arrival order lets the
                                      // comparison also catch messages seen out of order;
                                      // returning true lets the walk go on.
                                      seen.emplace_back(message.m_Channel, message.m_Length);
                                      return true;
                                  }));
    EXPECT_EQ(seen, c.expected);
}

// The case's name becomes the test's name, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, MessagesTest, ::testing::ValuesIn(kMessagesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ENetCommandScan, TheVisitorCanStopTheWalk)
{
    const Bytes commands =
        Join({Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 1), Send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 2)});
    // The visitor refuses the first of two sends, so the walk stops after one visit and the call
    // reports false.
    int visits = 0;
    EXPECT_FALSE(VisitENetMessages(commands.data(), commands.size(),
                                   [&](const tENetMessage&)
                                   {
                                       ++visits;
                                       return false;
                                   }));
    EXPECT_EQ(visits, 1);
}

// checksum says a four-byte checksum follows the header; read says whether reading must succeed.
struct HeaderCase
{
    const char* name;
    Bytes datagram;
    bool checksum;
    bool read;
    tENetHeader expected;
};

// Worked example: bytes 0x21 0x02 form 0x2102; its low twelve bits give peer 0x0102, bits twelve
// and thirteen give session 2, and the header is 2 bytes. Flag 0x80 adds a two-byte sent time
// (size 4), a checksum adds four (size 6), and 0x40 marks compression. With the sent-time flag but
// three bytes, reading fails.
const HeaderCase kHeaderCases[] = {
    {"PeerIdAndSession", {0x20 | 0x01, 0x02}, false, true, {0x0102, 2, false, 2}},
    {"SentTime", {0x80, 0x05, 0, 0}, false, true, {5, 0, false, 4}},
    {"Compressed", {0x40, 0x05}, false, true, {5, 0, true, 2}},
    {"Checksum", {0x00, 0x05, 1, 2, 3, 4}, true, true, {5, 0, false, 6}},
    {"ConnectRequest", {0x0F, 0xFF}, false, true, {ENET_PROTOCOL_MAXIMUM_PEER_ID, 0, false, 2}},
    {"OneByte", {0x00}, false, false, {}},
    {"SentTimeMissing", {0x80, 0x05, 0}, false, false, {}},
};

class HeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderTest, ReadsWhatENetReads)
{
    const HeaderCase& c = GetParam();
    tENetHeader header;
    ASSERT_EQ(ReadENetHeader(c.datagram.data(), c.datagram.size(), c.checksum, header), c.read);
    // After a failed read the header's fields are left unchecked, so failing cases leave expected
    // empty.
    if (!c.read)
        return;
    EXPECT_EQ(header.m_PeerId, c.expected.m_PeerId);
    EXPECT_EQ(header.m_SessionId, c.expected.m_SessionId);
    EXPECT_EQ(header.m_bCompressed, c.expected.m_bCompressed);
    EXPECT_EQ(header.m_Size, c.expected.m_Size);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
