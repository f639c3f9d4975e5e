// The fixed table of machine slots and the lookup of a client by its transport peer.
#include "Multiplayer/NetMachines.h"

#include "Network/NetCompatibilityShim.h"

CNetMachines::CNetMachines(CNetCompatibilityShim* network) : m_pNetwork(network) {}

CNetMachines::~CNetMachines()
{
    // Each slot goes through RemoveMachine, so peer records are cleared and indexes set to -1
    // before any reference is dropped.
    for (int i = 0; i < kSlotCount; ++i)
        RemoveMachine(i);
}

CNetMachine* CNetMachines::GetMachine(int64_t index) const
{
    // The 64-bit parameter lets out-of-range values be rejected before any narrowing.
    if (index < 0 || index >= kSlotCount)
        return nullptr;
    return m_Slots[index];
}

CNetMachine* CNetMachines::GetMachineFromPeer(void* peer) const
{
    if (!peer)
        return nullptr;
    // This is a linear scan of all 256 slots. The console, with a null peer, is never matched
    // because a null peer returns earlier.
    for (const auto& slot : m_Slots)
        if (slot && slot->GetPeer() == peer)
            return slot;
    return nullptr;
}

CNetMachine* CNetMachines::FindMachineFromPlayerId(int32_t id) const
{
    if (id == INVALID_NETWORK_ID)
        return nullptr;
    for (const auto& slot : m_Slots)
        if (slot && slot->GetPlayerId() == id)
            return slot;
    return nullptr;
}

int CNetMachines::GetPlayerCount() const
{
    int count = 0;
    // Counting stops at index 254, so the console in slot 255 is never counted.
    for (int i = 0; i < kClientSlotCount; ++i)
        if (m_Slots[i])
            ++count;
    return count;
}

int CNetMachines::FindFreeSlot() const
{
    for (int i = 0; i < kClientSlotCount; ++i)
        if (!m_Slots[i])
            return i;
    return -1;
}

bool CNetMachines::AddMachine(int index, CNetMachine* machine, void* peer)
{
    if (!machine || index < 0 || index >= kSlotCount || m_Slots[index] || machine->IsPresent())
        return false;
    // A peer already in the table, or already carrying a transport record, is refused, so one peer
    // never maps to two machines. A null peer, as the console passes, skips this check.
    if (peer && (GetMachineFromPeer(peer) || (m_pNetwork && m_pNetwork->GetPeerRecord(peer))))
        return false;
    m_Slots[index] = machine;
    machine->m_Index = index;
    machine->m_pPeer = peer;
    if (peer && m_pNetwork)
        m_pNetwork->SetPeerRecord(peer, machine);
    return true;
}

void CNetMachines::RemoveMachine(int index)
{
    CNetMachine* machine = GetMachine(index);
    if (!machine)
        return;
    // The record is cleared only while it still names this machine, so a newer record on the same
    // peer is kept.
    if (machine->m_pPeer && m_pNetwork && m_pNetwork->GetPeerRecord(machine->m_pPeer) == machine)
        m_pNetwork->SetPeerRecord(machine->m_pPeer, nullptr);
    // Index and peer are cleared before the reference goes, because Reset may destroy the machine.
    machine->m_Index = -1;
    machine->m_pPeer = nullptr;
    m_Slots[index].Reset(); // may destroy the machine
}

bool CNetMachines::SendToAll(Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel)
{
    return m_pNetwork && m_pNetwork->SendEveryonePacket(packet, priority, flags, channel);
}
