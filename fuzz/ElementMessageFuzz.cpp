// Random element messages (sync records, deletes, syncer requests, vehicle entry, deaths, engine,
// siren, ped relays, pickups, network events, client-created vehicles and peds) from an admitted,
// joined client, with elements of every kind present and streamed to it and to a second client.
// Every message must be survived; no element whose syncer is the other client may change its
// synced state; a network event's element values must be registered elements; the sender never
// holds more client-created elements than its limit. In process, on a recording transport.
// Input: a sequence of messages, each one byte picking the id, one byte of length, the payload.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Context.h"
#include "Engine/UnlimitedStream.h"
#include "Multiplayer/ElementTypes.h"
#include "Scripting/NetworkHandlers.h"
#include "tests/Server/InProcessServer.h"

namespace
{
using namespace Tarnwell3D;

constexpr int kSender = 0;
constexpr int kOther = 1;
constexpr uint8_t kGame = 3; // gta:sa
constexpr size_t kLocalLimit = 4;

const uint32_t kIds[] = {
    PACKET_SYNC,        PACKET_ELEMENT_DELETE,   PACKET_REQUEST_SYNCER, PACKET_PED_ENTER_EXIT_VEHICLE,
    PACKET_PED_WASTED,  PACKET_VEHICLE_ENGINE,   PACKET_VEHICLE_SIREN,  PACKET_PED_FALL,
    PACKET_PED_JUMP,    PACKET_PED_CROUCH,       PACKET_PED_UNCROUCH,   PACKET_PED_RELAY_A,
    PACKET_PED_RELAY_B, PACKET_PED_RELAY_C,      PACKET_PED_RELAY_D,    PACKET_PED_RELAY_E,
    PACKET_PED_RELAY_F, PACKET_PICKUP_COLLECTED, PACKET_NETWORK_EVENT,  PACKET_LOCAL_VEHICLE,
    PACKET_LOCAL_PED};

// Every element value an event brings, at any depth, must be an element the manager holds.
void CheckElementValues(CGTAServerManager& Elements, const CArgument* pValue)
{
    if (pValue->GetType() == ARGUMENT_NETOBJECT)
    {
        CNetObject* pElement = static_cast<CNetObject*>(pValue->ToObject());
        if (pElement == nullptr || Elements.FromId(pElement->GetId()) != pElement)
            abort();
    }
    else if (pValue->GetType() == ARGUMENT_OBJECT)
        abort(); // a client cannot send a native object
    else if (pValue->IsArray())
    {
        for (const CArgument* pItem : *static_cast<const CArgumentArray*>(pValue))
            CheckElementValues(Elements, pItem);
    }
}

class CCheckingHandler : public CNetworkHandler
{
public:
    explicit CCheckingHandler(CGTAServerManager& Elements) : CNetworkHandler(nullptr), m_Elements(Elements) {}
    void Execute(CBaseObject*, const char*, const CArgumentArray& Arguments) override
    {
        CheckElementValues(m_Elements, &Arguments);
    }

private:
    CGTAServerManager& m_Elements;
};

CInProcessServer& Server()
{
    static FILE* pQuiet = fopen("/dev/null", "w");
    static Context* pContext = []
    {
        auto* pCreated = new Context;
        pCreated->SetConsole(pQuiet);
        return pCreated;
    }();
    static CInProcessServer* pServer = []
    {
        auto* pCreated = new CInProcessServer;
        if (!pCreated->Start("<bindip>127.0.0.1</bindip><game>gta:sa</game><synclocalentities>true</synclocalentities>"
                             "<maxlocalentities>" +
                             std::to_string(kLocalLimit) + "</maxlocalentities>"))
            abort();
        // Events named "" and "a" reach the checks; any other name is reported as unbound.
        CGTAServer& Game = pCreated->Server();
        for (const char* pszName : {"", "a"})
            Game.GetResourceMgr().GetNetworkHandlers().AddNetworkHandler(new CCheckingHandler(Game.GetElements()),
                                                                         pszName);
        return pCreated;
    }();
    (void)pContext;
    return *pServer;
}

void Spawn(CGTAServerManager& Elements, int32_t Type, CVector3D Position, CNetMachine* pPlayerOf = nullptr)
{
    Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(Elements.Create(Type));
    pElement->SetPosition(Position);
    if (!Elements.RegisterNetObject(pElement))
        abort();
    if (pPlayerOf != nullptr)
    {
        pPlayerOf->SetPlayerId(pElement->GetId());
        pElement->SetSyncer(pPlayerOf, false);
    }
}

// Both clients joined with players, and a few elements of every kind around them.
void PrepareWorld(CInProcessServer& S)
{
    CGTAServerManager& Elements = S.Server().GetElements();
    for (int Number : {kSender, kOther})
    {
        CGTAClient* pClient = S.Client(Number);
        if (pClient == nullptr)
        {
            pClient = S.Admit(Number, Number == kSender ? "Sender" : "Other", kGame);
            S.Send(Number, PACKET_JOINED_GAME, {});
        }
        if (Elements.GetPlayer(pClient) == nullptr)
            Spawn(Elements, ELEMENT_PLAYER, {float(Number), 0, 0}, pClient);
    }
    if (Elements.GetCount() < 12)
    {
        for (int32_t Type : {ELEMENT_VEHICLE, ELEMENT_PED, ELEMENT_TRAIN, ELEMENT_OBJECT, ELEMENT_PICKUP, ELEMENT_BLIP,
                             ELEMENT_MARKER, ELEMENT_BUILDING})
            Spawn(Elements, Type, {2, 2, 0});
    }
    Elements.UpdateStreaming();
    // Half of what has no fixed syncer goes to the other client, so both kinds are fuzzed.
    for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
        if (CNetObject* pObject = Elements.GetSlot(Slot))
            if (Slot % 2 == 1 && !pObject->IsType(ELEMENT_PLAYER))
                pObject->SetSyncer(S.Client(kOther), false);
}

struct tSnapshot
{
    Strong<CNetObject> m_pObject;
    CNetMachine* m_pSyncer;
    std::vector<uint8_t> m_State;
};

std::vector<uint8_t> SyncState(CNetObject* pObject)
{
    CUnlimitedStream State;
    pObject->WriteSyncPacket(&State);
    return std::vector<uint8_t>(State.GetData(), State.GetData() + State.GetLength());
}

std::vector<tSnapshot> TakeSnapshot(CGTAServerManager& Elements)
{
    std::vector<tSnapshot> Result;
    for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
        if (CNetObject* pObject = Elements.GetSlot(Slot))
            Result.push_back({pObject, pObject->GetSyncer(), SyncState(pObject)});
    return Result;
}

// An element the sender did not sync, and whose syncer no message changed, kept its state.
void CheckOthersUnchanged(const std::vector<tSnapshot>& Before, CNetMachine* pSender)
{
    for (const tSnapshot& Entry : Before)
    {
        if (Entry.m_pSyncer == pSender || Entry.m_pObject->GetSyncer() != Entry.m_pSyncer ||
            !Entry.m_pObject->HasFlag(NETOBJECT_REGISTERED))
            continue;
        if (SyncState(Entry.m_pObject) != Entry.m_State)
            abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    CInProcessServer& S = Server();
    PrepareWorld(S);
    CGTAServerManager& Elements = S.Server().GetElements();
    for (size_t At = 0; At + 2 <= Size;)
    {
        const uint32_t Id = kIds[pData[At] % (sizeof(kIds) / sizeof(kIds[0]))];
        const size_t Length = std::min<size_t>(pData[At + 1], Size - At - 2);
        std::vector<uint8_t> Payload(pData + At + 2, pData + At + 2 + Length);
        At += 2 + Length;
        const std::vector<tSnapshot> Before = TakeSnapshot(Elements);
        CNetMachine* pSender = S.Client(kSender);
        S.Send(kSender, Id, Payload);
        CheckOthersUnchanged(Before, pSender);
        if (S.Client(kSender) == nullptr)
            break;
        if (S.Server().GetPeer2Peer().CountLiveElements(pSender) > kLocalLimit)
            abort();
    }
    Elements.UpdateStreaming();
    Elements.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    S.Transport().m_Sent.clear();
    return 0;
}
