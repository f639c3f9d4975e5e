// The slot table: indexes from outside, peers, free slots and departure.
#include <gtest/gtest.h>
#include <string>

#include "tests/Multiplayer/MachineFixture.h"

namespace
{
// Fixture with nothing added: the slot table m_Machines, the peers and the network's peer records
// all come from MachineFixture.
class NetMachinesTest : public MachineFixture
{
};

// One probe of GetMachine: the index to ask for and whether a machine should come back.
struct IndexCase
{
    const char* name;
    // Wide enough to hold 0xFFFFFFFF, so the table can probe values that do not fit a signed
    // 32-bit int.
    int64_t index;
    bool found;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const IndexCase& c, std::ostream* os)
{
    *os << c.name;
}

// The test fills slots 0 and 255. Of the rest, -1, 256 and 256 + 255 lie outside the slots,
// 0xFFFFFFFF is beyond any 32-bit signed index, and 7 is in range but empty.
const IndexCase kIndexCases[] = {
    {"FirstClient", 0, true},   {"Console", 255, true},        {"Negative", -1, false},
    {"JustBeyond", 256, false}, {"Wrapped", 256 + 255, false}, {"FromUnsigned", 0xFFFFFFFFll, false},
    {"EmptySlot", 7, false},
};

class NetMachinesIndexTest : public MachineFixture, public ::testing::WithParamInterface<IndexCase>
{
};

TEST_P(NetMachinesIndexTest, OnlyOccupiedSlotsInRangeAreFound)
{
    AddClient(0, "A");
    AddConsole();
    // Compared as a bool, so each case only needs its found flag and not the machine pointer.
    EXPECT_EQ(m_Machines.GetMachine(GetParam().index) != nullptr, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Indexes, NetMachinesIndexTest, ::testing::ValuesIn(kIndexCases),
                         [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST_F(NetMachinesTest, PeerLookupNeverFindsTheConsole)
{
    AddConsole();
    CGTAClient* client = AddClient(3, "A");
    // A null peer finds no machine, even though the console has a slot.
    EXPECT_EQ(m_Machines.GetMachineFromPeer(nullptr), nullptr);
    EXPECT_EQ(m_Machines.GetMachineFromPeer(client->GetPeer()), client);
    // The network's peer record must name the same client object that the slot table returns.
    EXPECT_EQ(m_Network.GetPeerRecord(client->GetPeer()), client);
    EXPECT_EQ(m_Machines.GetOurMachine()->GetName(), "Console");
}

TEST_F(NetMachinesTest, ReusedPeerFindsNoEarlierClient)
{
    CGTAClient* client = AddClient(3, "A");
    void* peer = client->GetPeer();
    // Removing the slot must also drop the network's record for the peer. Otherwise a later
    // connection that reuses the same peer pointer would reach the client that left.
    m_Machines.RemoveMachine(3);
    EXPECT_EQ(m_Machines.GetMachineFromPeer(peer), nullptr);
    EXPECT_EQ(m_Network.GetPeerRecord(peer), nullptr);
    EXPECT_EQ(m_Machines.GetMachine(3), nullptr);
}

TEST_F(NetMachinesTest, AddRefusesTakenSlotsBusyPeersAndBadIndexes)
{
    CGTAClient* first = AddClient(1, "A");
    // A second client that no slot holds yet. Each refused add below must leave it unplaced.
    Tarnwell3D::Strong<CGTAClient> other = Tarnwell3D::Strong<CGTAClient>::Adopt(new CGTAClient(&m_Machines, nullptr));
    // Slot 1 is already taken.
    EXPECT_FALSE(m_Machines.AddMachine(1, other, &m_Peers[9]));
    // The peer already belongs to the first client.
    EXPECT_FALSE(m_Machines.AddMachine(2, other, first->GetPeer()));
    // -1 and 256 both lie outside the slot range.
    EXPECT_FALSE(m_Machines.AddMachine(-1, other, &m_Peers[9]));
    EXPECT_FALSE(m_Machines.AddMachine(256, other, &m_Peers[9]));
    EXPECT_FALSE(m_Machines.AddMachine(3, first, &m_Peers[9])); // already placed
    EXPECT_FALSE(other->IsPresent());
    // After all five refusals only the first client is counted.
    EXPECT_EQ(m_Machines.GetPlayerCount(), 1);
}

TEST_F(NetMachinesTest, FreeSlotsSkipTheConsoleAndRunOut)
{
    AddConsole();
    // With only the console in slot 255, the first free client slot is 0.
    EXPECT_EQ(m_Machines.FindFreeSlot(), 0);
    for (int i = 0; i < CNetMachines::kClientSlotCount; ++i)
        AddClient(i, "x");
    // -1 means no client slot is left; the console's slot is never offered.
    EXPECT_EQ(m_Machines.FindFreeSlot(), -1);
    EXPECT_EQ(m_Machines.GetPlayerCount(), 255);
    m_Machines.RemoveMachine(17);
    // Slot 17 is now the only free one, so FindFreeSlot must return it.
    EXPECT_EQ(m_Machines.FindFreeSlot(), 17);
}

TEST_F(NetMachinesTest, PlayerLookupIgnoresTheInvalidId)
{
    CGTAClient* client = AddClient(2, "A");
    AddClient(3, "B"); // no player: INVALID_NETWORK_ID
    client->SetPlayerId(40);
    EXPECT_EQ(m_Machines.FindMachineFromPlayerId(40), client);
    // INVALID_NETWORK_ID must not match client B, whose player id was never set.
    EXPECT_EQ(m_Machines.FindMachineFromPlayerId(INVALID_NETWORK_ID), nullptr);
}
} // namespace
