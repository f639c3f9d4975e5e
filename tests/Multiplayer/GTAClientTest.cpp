// The GTA IV session messages and state of a game client.
#include <gtest/gtest.h>
#include <vector>

#include "tests/Multiplayer/MachineFixture.h"

namespace
{
class GTAClientTest : public MachineFixture
{
};

TEST_F(GTAClientTest, StartsWithNoSession)
{
    // A new client reports game mode -1 together with IsInSession false, and it still accepts
    // elements.
    CGTAClient* client = AddClient(0, "A");
    EXPECT_EQ(client->GetSessionGameMode(), -1);
    EXPECT_FALSE(client->IsInSession());
    EXPECT_FALSE(client->HasSessionInfo());
    EXPECT_FALSE(client->HasPassedAnticheat());
    EXPECT_TRUE(client->AcceptsElements());
}

TEST_F(GTAClientTest, SessionMessagesCarryModeEpisodeAndHost)
{
    CGTAClient* host = AddClient(1, "Host");
    CGTAClient* guest = AddClient(2, "Guest");
    // Three calls give three messages, recorded in call order.
    ASSERT_TRUE(host->HostSession(8, 2));
    ASSERT_TRUE(guest->QuickMatch(3, 1));
    ASSERT_TRUE(guest->JoinSession(host));
    EXPECT_EQ(guest->GetSessionGameMode(), 8);
    EXPECT_EQ(guest->GetSessionEpisode(), 2);

    // Message() prepends the fixed header from the fixture to each expected payload. The host's
    // own peer gets the hosting message, and the guest's peer gets the join.
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[0].peer, host->GetPeer());
    EXPECT_EQ(Sent()[0].bytes, Message(136, {0x08, 0, 0, 0, 0x02, 0, 0, 0}));
    EXPECT_EQ(Sent()[1].bytes, Message(135, {0x03, 0, 0, 0, 0x01, 0, 0, 0}));
    EXPECT_EQ(Sent()[2].peer, guest->GetPeer());
    EXPECT_EQ(Sent()[2].bytes, Message(137, {0x08, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0}));
}

TEST_F(GTAClientTest, JoiningAHostThatLeftChangesNothing)
{
    // The Strong reference keeps the host object alive after RemoveMachine drops the table's
    // reference, which AddClient handed over.
    Tarnwell3D::Strong<CGTAClient> host = AddClient(1, "Host");
    CGTAClient* guest = AddClient(2, "Guest");
    host->HostSession(8, 2);
    m_Machines.RemoveMachine(1);
    // Earlier sends are cleared so that anything the join attempts send would show up.
    Sent().clear();
    EXPECT_FALSE(guest->JoinSession(host));
    // A null host is refused the same way as one that has left.
    EXPECT_FALSE(guest->JoinSession(nullptr));
    EXPECT_EQ(guest->GetSessionGameMode(), -1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GTAClientTest, SessionInfoIsBoundedTo255Bytes)
{
    CGTAClient* client = AddClient(0, "A");
    // One byte more than the 255 allowed.
    std::vector<uint8_t> info(256, 0xAB);
    EXPECT_TRUE(client->SetSessionInfo(info.data(), 255));
    EXPECT_EQ(client->GetSessionInfoLength(), 255u);
    // A refused set leaves the previous 255 bytes in place.
    EXPECT_FALSE(client->SetSessionInfo(info.data(), 256));
    EXPECT_EQ(client->GetSessionInfoLength(), 255u);
    // A zero-length set with a null pointer still counts as having session info; only
    // ClearSessionInfo removes it.
    EXPECT_TRUE(client->SetSessionInfo(nullptr, 0));
    EXPECT_TRUE(client->HasSessionInfo());
    client->ClearSessionInfo();
    EXPECT_FALSE(client->HasSessionInfo());
}
} // namespace
