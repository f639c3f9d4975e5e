// CPeer2PeerSystem: turning a client's own vehicles and peds into transient elements, refusing a
// taken spot, a non-finite record and a client past its limit, and telling the sender the result.
#include "Server/Session/Peer2PeerSystem.h"

#include <algorithm>
#include <cmath>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Multiplayer/NetMachine.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/Elements/Entity.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;

namespace
{
// Creation flags of a vehicle that wants a free spot (bit 1 does not matter).
constexpr uint8_t kNeedsFreeSpot = 1;
constexpr uint8_t kIgnoredCreationBit = 2;

bool IsFinite(const CVector3D& Position)
{
    return std::isfinite(Position.x) && std::isfinite(Position.y) && std::isfinite(Position.z);
}
} // namespace

void CPeer2PeerSystem::SendResult(CNetMachine* pSender, int32_t Type, int32_t Reference, uint64_t Token, int32_t Id)
{
    Packet Result(PACKET_LOCAL_RESULT);
    CBinaryWriter Writer(&Result);
    Writer.WriteInt32(Type);
    Writer.WriteInt32(Reference);
    Writer.WriteUInt64(Token);
    Writer.WriteInt32(Id);
    pSender->SendPacket(&Result, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

bool CPeer2PeerSystem::IsSpotTaken(const CVector3D& Position) const
{
    for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
    {
        CNetObject* pOther = m_Elements.GetSlot(Slot);
        CVector3D OtherPosition;
        if (pOther == nullptr || !pOther->IsType(ELEMENT_ENTITY) || !pOther->GetPosition(OtherPosition))
            continue;
        const float Dx = OtherPosition.x - Position.x;
        const float Dy = OtherPosition.y - Position.y;
        const float Dz = OtherPosition.z - Position.z;
        if (std::sqrt(Dx * Dx + Dy * Dy + Dz * Dz) < kBlockingDistance)
            return true;
    }
    return false;
}

void CPeer2PeerSystem::Prune()
{
    m_Created.erase(std::remove_if(m_Created.begin(), m_Created.end(),
                                   [](const tCreated& Entry)
                                   { return Entry.m_pElement.Get() == nullptr || Entry.m_pCreator.Get() == nullptr; }),
                    m_Created.end());
}

size_t CPeer2PeerSystem::CountLiveElements(CNetMachine* pCreator)
{
    Prune();
    return static_cast<size_t>(std::count_if(m_Created.begin(), m_Created.end(),
                                             [pCreator](const tCreated& Entry)
                                             { return Entry.m_pCreator.Get() == pCreator; }));
}

void CPeer2PeerSystem::ProcessEntity(CNetMachine* pSender, int32_t Type, Stream* pPayload)
{
    if (!m_bEnabled)
        return;
    CBinaryReader Reader(pPayload);
    int32_t Reference;
    uint64_t Token;
    if (!Reader.ReadInt32(&Reference) || !Reader.ReadUInt64(&Token))
        return;
    Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(m_Elements.Create(Type));
    CServerEntity* pEntity = dynamic_cast<CServerEntity*>(pElement.Get());
    if (pEntity == nullptr)
        return;
    // The sync reader refuses a position that is not finite, and cannot tell it from a short
    // record: either refuses the element.
    const bool bRecordsRead = pEntity->ReadCreatePacket(pPayload) && pEntity->ReadSyncPacket(pPayload);
    // After the records, which carry flags and a creator of their own.
    pEntity->SetFlag(NETOBJECT_TRANSIENT, true);
    pEntity->SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, true);
    pEntity->SetCreatorIndex(Reference);

    CVector3D Position;
    const bool bHasPosition = pEntity->GetPosition(Position);
    const int32_t ParentId = pEntity->GetParentId();
    // A parent must already exist: naming an id that a later element gets could close a cycle.
    const bool bParentRefused = ParentId != INVALID_NETWORK_ID && m_Elements.FromId(ParentId) == nullptr;
    const bool bOverLimit = CountLiveElements(pSender) >= static_cast<size_t>(m_LimitPerClient);
    const bool bSpotTaken = Type == ELEMENT_VEHICLE &&
                            (pEntity->GetCreationFlags() & ~kIgnoredCreationBit) == kNeedsFreeSpot && bHasPosition &&
                            IsSpotTaken(Position);
    if (!bRecordsRead || (bHasPosition && !IsFinite(Position)) || bParentRefused || bOverLimit || bSpotTaken)
    {
        SendResult(pSender, Type, Reference, Token, INVALID_NETWORK_ID);
        return;
    }
    // The client's name for its own element must not take over a name a script's element holds.
    if (pEntity->GetName() != nullptr && m_Elements.FromName(pEntity->GetName()) != nullptr)
        pEntity->SetName(nullptr);
    if (!m_Elements.RegisterNetObject(pEntity))
        return;
    SendResult(pSender, Type, Reference, Token, pEntity->GetId());
    pEntity->SetCreatedFor(pSender, true);
    pEntity->SetSyncer(pSender, false);
    m_Created.push_back({pEntity, pSender});
}
