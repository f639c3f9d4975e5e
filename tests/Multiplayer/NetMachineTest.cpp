// What a machine sends and writes, byte for byte.
#include <gtest/gtest.h>
#include <string>

#include "Engine/ArgumentMap.h"
#include "Engine/Arguments.h"
#include "Network/Packet.h"
#include "tests/Multiplayer/MachineFixture.h"

namespace
{
using namespace Tarnwell3D;
using Bytes = std::vector<unsigned char>;

class NetMachineTest : public MachineFixture
{
};

// The console record and the client record are compared byte for byte against fixed expected
// sequences.
TEST_F(NetMachineTest, RecordOfTheConsoleAndOfAClientWithData)
{
    CGTAClient* console = AddConsole();
    CGTAClient* client = AddClient(4, "Bob");
    client->SetPlayerId(7);
    CArgumentInteger score(10);
    // Stored without sync, so nothing is broadcast, yet the record still carries the entry, as the
    // "score" bytes show.
    ASSERT_TRUE(client->SetData("score", &score, false));

    Packet consoleRecord;
    ASSERT_TRUE(console->Write(&consoleRecord));
    const Bytes expectedConsole{0x03, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'C',
                                'o',  'n',  's',  'o',  'l',  'e',  0x00, 0x00};
    EXPECT_EQ(Bytes(consoleRecord.GetData(), consoleRecord.GetData() + consoleRecord.GetLength()), expectedConsole);

    Packet clientRecord;
    ASSERT_TRUE(client->Write(&clientRecord));
    const Bytes expectedClient{0x00, 0x03, 0x07, 0,   0,   0,   0x03, 'B',  'o', 'b', 0x01, 0x00,
                               0x05, 's',  'c',  'o', 'r', 'e', 0x04, 0x0A, 0,   0,   0};
    EXPECT_EQ(Bytes(clientRecord.GetData(), clientRecord.GetData() + clientRecord.GetLength()), expectedClient);
}

// SetData accepts a value without wire form, but the client's record leaves that entry out.
TEST_F(NetMachineTest, RecordLeavesOutValuesWithoutWireForm)
{
    CGTAClient* client = AddClient(0, "A");
    Strong<CBaseObject> native = Strong<CBaseObject>::Adopt(new CBaseObject);
    CArgumentObject object(native);
    ASSERT_TRUE(client->SetData("native", &object, false)); // stays on the server
    Packet record;
    ASSERT_TRUE(client->Write(&record));
    const Bytes expected{0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'A', 0x00, 0x00};
    EXPECT_EQ(Bytes(record.GetData(), record.GetData() + record.GetLength()), expected);
}

// Each case: one operation on client 2 and the one message every client then receives.
struct BroadcastCase
{
    const char* name;
    // A plain function pointer; the captureless lambdas in the case tables convert to it.
    void (*operation)(CGTAClient* client);
    Bytes expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BroadcastCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case runs on the client in slot 2. Message() builds the expected bytes with the fixed
// header in front.
const BroadcastCase kBroadcastCases[] = {
    {"SetDataString",
     [](CGTAClient* c)
     {
         // The second argument is the length of the text.
         CArgumentString value("ok", 2);
         c->SetData("key", &value, true);
     },
     Message(24, {0x01, 0x00, 0x02, 0, 0, 0, 0x01, 0x00, 0x03, 'k', 'e', 'y', 0x02, 0x02, 'o', 'k'})},
    {"SetDataNullRemoves",
     [](CGTAClient* c)
     {
         // A default CArgument is the nil value; syncing it under a key removes that key.
         CArgument nil;
         c->SetData("key", &nil, true);
     },
     Message(24, {0x01, 0x00, 0x02, 0, 0, 0, 0x01, 0x00, 0x03, 'k', 'e', 'y', 0x00})},
    {"ClearData", [](CGTAClient* c) { c->ClearData(); }, Message(25, {0x01, 0x00, 0x02, 0, 0, 0})},
    {"PlayerSet", [](CGTAClient* c) { c->SetPlayerId(9); }, Message(26, {0x01, 0x00, 0x02, 0, 0, 0, 0x09, 0, 0, 0})},
    {"AdministratorGranted", [](CGTAClient* c) { c->SetAdministrator(true); },
     Message(34, {0x01, 0x00, 0x02, 0, 0, 0, 0x01})},
};

class NetMachineBroadcastTest : public MachineFixture, public ::testing::WithParamInterface<BroadcastCase>
{
};

// AddClient itself sends nothing, so the single recorded message comes from the operation.
TEST_P(NetMachineBroadcastTest, GoesToEveryAdmittedClientReliablyOnChannelZero)
{
    CGTAClient* client = AddClient(2, "Bob");
    GetParam().operation(client);
    ASSERT_EQ(Sent().size(), 1u);
    // A broadcast is sent with no peer.
    EXPECT_EQ(Sent()[0].peer, nullptr);
    EXPECT_TRUE(Sent()[0].flags & PACKETFLAG_BROADCAST);
    EXPECT_TRUE(Sent()[0].flags & PACKETFLAG_RELIABLE);
    EXPECT_EQ(Sent()[0].priority, PACKETPRIORITY_LOW);
    EXPECT_EQ(Sent()[0].channel, 0);
    EXPECT_EQ(Sent()[0].bytes, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, NetMachineBroadcastTest, ::testing::ValuesIn(kBroadcastCases),
                         [](const ::testing::TestParamInfo<BroadcastCase>& info)
                         { return std::string(info.param.name); });

// Operations that must send nothing.
const BroadcastCase kSilentCases[] = {
    {"SetDataWithoutSync",
     [](CGTAClient* c)
     {
         // Sync is off, so the value is stored without a message.
         CArgumentInteger value(1);
         EXPECT_TRUE(c->SetData("k", &value, false));
     },
     {}},
    {"AdministratorUnchanged", [](CGTAClient* c) { c->SetAdministrator(false); }, {}},
    {"PlayerUnchanged", [](CGTAClient* c) { EXPECT_FALSE(c->SetPlayerId(-1)); }, {}},
    {"RemoveAbsentKey", [](CGTAClient* c) { EXPECT_FALSE(c->RemoveData("absent")); }, {}},
    {"SyncValueWithoutWireForm",
     [](CGTAClient* c)
     {
         Strong<CBaseObject> native = Strong<CBaseObject>::Adopt(new CBaseObject);
         CArgumentObject object(native);
         // With sync on, a value that has no wire form is refused and nothing is stored, unlike
         // the unsynced store that keeps it.
         EXPECT_FALSE(c->SetData("k", &object, true));
         EXPECT_EQ(c->GetData("k"), nullptr);
     },
     {}},
    {"ValueThatCannotBeCopied",
     [](CGTAClient* c)
     {
         // A script reference cannot be copied into the store, so SetData refuses it.
         CArgument scriptReference(ARGUMENT_LUAREF);
         EXPECT_FALSE(c->SetData("k", &scriptReference, true));
     },
     {}},
    {"PlayerIdBeforeJoining", [](CGTAClient* c) { EXPECT_FALSE(c->SendPlayerId(5)); }, {}},
};

class NetMachineSilentTest : public MachineFixture, public ::testing::WithParamInterface<BroadcastCase>
{
};

TEST_P(NetMachineSilentTest, SendsNothing)
{
    // The client is never marked joined here, which is what the PlayerIdBeforeJoining case depends
    // on.
    GetParam().operation(AddClient(2, "Bob"));
    EXPECT_TRUE(Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(Messages, NetMachineSilentTest, ::testing::ValuesIn(kSilentCases),
                         [](const ::testing::TestParamInfo<BroadcastCase>& info)
                         { return std::string(info.param.name); });

TEST_F(NetMachineTest, DataIsStoredAsACopyAndRemovedWithABroadcast)
{
    CGTAClient* client = AddClient(1, "A");
    {
        CArgumentString value("v", 1);
        ASSERT_TRUE(client->SetData("k", &value, false));
    }
    ASSERT_NE(client->GetData("k"), nullptr);
    EXPECT_STREQ(client->GetData("k")->ToString(), "v");
    // Removal broadcasts even though the value was stored without sync; that is the only message
    // sent.
    EXPECT_TRUE(client->RemoveData("k"));
    EXPECT_EQ(client->GetData("k"), nullptr);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].bytes, Message(24, {0x01, 0x00, 0x01, 0, 0, 0, 0x01, 0x00, 0x01, 'k', 0x00}));
}

TEST_F(NetMachineTest, PlayerIdGoesToTheJoinedClientAlone)
{
    CGTAClient* client = AddClient(3, "A");
    // SendPlayerId needs a joined client; without this call it sends nothing.
    client->SetJoined(true);
    // INVALID_NETWORK_ID is accepted and is sent only to this client's peer.
    EXPECT_TRUE(client->SendPlayerId(INVALID_NETWORK_ID));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].peer, client->GetPeer());
    EXPECT_EQ(Sent()[0].bytes, Message(5, {0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(NetMachineTest, ConsoleNeverSendsToItselfNorDisconnects)
{
    // The console sits at kConsoleIndex with a null peer.
    CGTAClient* console = AddConsole();
    console->SetJoined(true);
    Packet packet(6);
    EXPECT_FALSE(console->SendPacket(&packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    EXPECT_FALSE(console->SendPlayerId(1));
    EXPECT_FALSE(console->Disconnect(13));
    // The console reports a ping of 0, while a connected client in the disconnect test reports 42.
    EXPECT_EQ(console->GetPing(), 0u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_pTransport->m_Disconnects.empty());
}

TEST_F(NetMachineTest, DepartedClientDoesNothing)
{
    // The Strong reference keeps the object alive after removal, so its calls can still be
    // checked.
    Tarnwell3D::Strong<CGTAClient> client = AddClient(6, "Gone");
    client->SetJoined(true);
    // The peer is saved first, because removal resets GetPeer to null.
    void* peer = client->GetPeer();
    m_Machines.RemoveMachine(6);

    EXPECT_EQ(client->GetIndex(), -1);
    EXPECT_EQ(client->GetPeer(), nullptr);
    // Removal also drops the network's record for that peer.
    EXPECT_EQ(m_Network.GetPeerRecord(peer), nullptr);
    Packet packet(6);
    EXPECT_FALSE(client->SendPacket(&packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    EXPECT_FALSE(client->SendPlayerId(1));
    EXPECT_FALSE(client->Disconnect(13));
    CArgumentInteger value(1);
    EXPECT_FALSE(client->SetData("k", &value, true));
    // These calls return nothing; an empty send list is the only evidence that they did nothing.
    client->SetAdministrator(true);
    client->ClearData();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_pTransport->m_Disconnects.empty());
}

TEST_F(NetMachineTest, DisconnectAsksTheTransportWithTheReason)
{
    CGTAClient* client = AddClient(0, "A");
    EXPECT_TRUE(client->Disconnect(13));
    ASSERT_EQ(m_pTransport->m_Disconnects.size(), 1u);
    // The transport receives the client's peer paired with reason 13.
    EXPECT_EQ(m_pTransport->m_Disconnects[0], std::make_pair(client->GetPeer(), 13u));
    // The client still answers GetPing after the disconnect is requested.
    EXPECT_EQ(client->GetPing(), 42u);
}
} // namespace
