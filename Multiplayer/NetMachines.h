// CNetMachines: the fixed table of 256 machine slots. Client slots are 0..254; slot 255 holds
// the console. The table owns its machines (Strong references) and keeps each client's record
// hung on its transport peer, so a reused peer never finds an earlier client. The server owns
// the table; main thread only.
#pragma once

#include <cstdint>

#include "Engine/TarnwellReference.h"
#include "Multiplayer/NetMachine.h"
#include "Network/NetSystem.h"

class CNetCompatibilityShim;
class Packet;

class CNetMachines
{
public:
    static constexpr int kSlotCount = 256;
    static constexpr int kConsoleIndex = 255;
    static constexpr int kClientSlotCount = 255;

    // network is borrowed and must outlive the table; null means nothing is ever sent.
    explicit CNetMachines(CNetCompatibilityShim* network);
    // Releases every machine (each leaves its slot first).
    ~CNetMachines();
    CNetMachines(const CNetMachines&) = delete;
    CNetMachines& operator=(const CNetMachines&) = delete;

    // The machine in the slot; null for an empty slot and for any index outside 0..255, so
    // indexes from the wire or from scripts can be passed as they come.
    CNetMachine* GetMachine(int64_t index) const;
    // The client whose peer handle this is; null for a null peer (the console has none).
    CNetMachine* GetMachineFromPeer(void* peer) const;
    // The client whose player element has this id; null for INVALID_NETWORK_ID or none.
    CNetMachine* FindMachineFromPlayerId(int32_t id) const;
    CNetMachine* GetOurMachine() const { return GetMachine(m_OurIndex); }
    int32_t GetOurIndex() const { return m_OurIndex; }
    void SetOurIndex(int32_t index) { m_OurIndex = index; }
    // Occupied client slots; the console does not count.
    int GetPlayerCount() const;
    int GetMaxPlayers() const { return kClientSlotCount; }
    // The lowest free client slot, or -1 when all 255 are taken.
    int FindFreeSlot() const;

    // Puts the machine in the slot (the table takes a reference), gives it the index and the
    // peer, and hangs it on the peer. False, with nothing changed, for an index outside 0..255,
    // a taken slot, a machine already placed, or a peer that already carries a record.
    bool AddMachine(int index, CNetMachine* machine, void* peer);
    // Takes the machine out: its index becomes -1, its peer handle is cleared and so is the
    // peer's record, then the slot drops its reference. Nothing happens for an empty slot.
    void RemoveMachine(int index);

    // To every admitted client (those with a record), one shared transport packet.
    bool SendToAll(Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel);
    CNetCompatibilityShim* GetNetwork() const { return m_pNetwork; }

private:
    CNetCompatibilityShim* m_pNetwork;
    int32_t m_OurIndex = kConsoleIndex;
    Tarnwell3D::Strong<CNetMachine> m_Slots[kSlotCount];
};
