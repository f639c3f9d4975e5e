// CNetObjectMgr: owns every registered net object (one reference each) in a fixed table of 16384
// slots, hands out network ids, keeps the id and name maps, destroys objects cleanly, streams
// objects in and out of each client's world (dimension, existence, distance with hysteresis,
// script veto hooks), chooses syncers and builds the create, delete and sync messages. The
// server owns it; the transport and machine table it borrows must outlive it. Main thread only.
// Lifecycle: constructed -> SetNetwork/SetMachines (the server's configuration) -> passes while
// clients are connected -> destroyed (every object destroyed with its delete broadcast).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Arguments.h"
#include "Engine/UnlimitedStream.h"
#include "Multiplayer/NetObject.h"
#include "Multiplayer/SlotBitset.h"
#include "Multiplayer/StreamSnapshot.h"
#include "Network/NetSystem.h"

class CNetCompatibilityShim;
class CNetMachines;

// What scripts may veto or watch; the event system fills these in. Each returns false when a
// handler prevented the default. Any may destroy or change objects: the manager re-checks.
class INetObjectEvents
{
public:
    virtual ~INetObjectEvents() = default;
    virtual bool OnElementStreamIn(CNetObject* object, CNetMachine* machine) = 0;
    virtual bool OnElementStreamOut(CNetObject* object, CNetMachine* machine) = 0;
    virtual bool OnElementDestroy(CNetObject* object) = 0;
    // The object is leaving the registry for good: what was bound to it goes too.
    virtual void OnElementRemoved(CNetObject*) {}
};

class CNetObjectMgr : public Tarnwell3D::INetObjectResolver
{
public:
    static constexpr size_t kSlotCount = 16384;
    // Record sizes are uint16 on the wire.
    static constexpr size_t kMaxRecordSize = 0xFFFF;
    // The most bytes of one sync message, header included: with the transport's own headers it
    // still fits one datagram at the usual 1400-byte path MTU, so no sync message is fragmented.
    static constexpr size_t kMaxSyncMessageSize = 1200;

    CNetObjectMgr();
    virtual ~CNetObjectMgr();
    CNetObjectMgr(const CNetObjectMgr&) = delete;
    CNetObjectMgr& operator=(const CNetObjectMgr&) = delete;

    // The element factory; the base makes nothing.
    virtual CNetObject* Create(int32_t type);
    // The script classes of elements of a type and of machines; null until registered.
    virtual Tarnwell3D::ReflectedClass* GetElementClass(int32_t) const { return nullptr; }
    virtual Tarnwell3D::ReflectedClass* GetClientClass() const { return nullptr; }

    // Both borrowed; null means nothing is sent (network) or no machine exists (machines).
    void SetNetwork(CNetCompatibilityShim* network) { m_pNetwork = network; }
    CNetCompatibilityShim* GetNetwork() const { return m_pNetwork; }
    void SetMachines(CNetMachines* machines) { m_pMachines = machines; }
    CNetMachines* GetMachines() const { return m_pMachines; }
    // Borrowed; null lets every stream change and destroy through.
    void SetEvents(INetObjectEvents* events) { m_pEvents = events; }

    // ---- Registry ----
    // Takes a slot and a reference, gives an id when a transport and machine table exist, runs
    // the registration hooks and resolves parents. True for an object already registered; false
    // when the table is full or the object was destroyed before.
    bool RegisterNetObject(CNetObject* object);
    int32_t NextAvailableId();
    bool DoesIdExist(int32_t id) const { return m_Ids.count(id) != 0; }
    // The object with the id whose type has every bit of type (0 for any), or null.
    CNetObject* FromId(int32_t id, int32_t type = 0) const;
    CNetObject* FromName(const char* name, int32_t type = 0) const;
    size_t GetCount() const { return m_Count; }
    // The object in the slot, or null.
    CNetObject* GetSlot(size_t slot) const { return slot < kSlotCount ? m_Slots[slot] : nullptr; }
    // The machine's player element, or null.
    CNetObject* GetPlayer(const CNetMachine* machine) const;
    // The streaming dimension of the machine: its player's, -1 without one.
    int32_t GetMachineDimension(const CNetMachine* machine) const;

    // Destroys the object: the delete goes to every connected peer (objects with an id), it
    // leaves the maps, its parent and children and its slot, and the manager's reference goes.
    // False when it is already being destroyed, refuses, or (without an id) a handler vetoed it
    // and force is not set.
    bool DestroyObject(CNetObject* object, bool force = false);

    // ---- Streaming ----
    bool OnStreamObjectInForClient(CNetObject* object, CNetMachine* machine);
    void CreateObjectsAsNeeded(CNetMachine* machine, int32_t typeMask);
    void DeleteFarAwayStuff(CNetMachine* machine);
    void SendCreatePacket(CNetMachine* machine, CNetObject* object);
    // The whole stream pass: vehicles first, then everything, deletes, then syncer choice.
    void UpdateStreaming();
    void AssignSyncers();
    // The machine is leaving: it stops syncing and having every object; transient objects nobody
    // holds any more are destroyed, then its player element.
    void OnMachineLeave(CNetMachine* machine);

    // ---- Sync ----
    // The sync of every object the machine has and does not sync itself, on channel 1, never
    // reliable, in messages of at most kMaxSyncMessageSize bytes (a larger record goes alone).
    void SendSync(CNetMachine* machine, ePacketPriority priority, ePacketFlags flags);
    // SendSync to every joined machine the transport does not report behind, each object's record
    // written once for the whole pass; with distance bands, far objects only every few passes.
    void SendAllSync(ePacketPriority priority, ePacketFlags flags);
    // On by default; off syncs every object every pass.
    void SetSyncDistanceBands(bool enabled) { m_bSyncDistanceBands = enabled; }
    // A client's PACKET_SYNC. Records of objects the sender does not sync are skipped. False when
    // the message ended early (a record size below 8 or beyond the message).
    bool ProcessSync(CNetMachine* sender, Tarnwell3D::Stream* payload);

    // ---- Sending ----
    bool SendEveryonePacket(Packet* packet, ePacketPriority priority = PACKETPRIORITY_LOW,
                            ePacketFlags flags = PACKETFLAG_RELIABLE, uint8_t channel = 0);
    // Every machine but excluded and the console, joined or not.
    void SendPacketExcluding(Packet* packet, CNetMachine* excluded, ePacketPriority priority = PACKETPRIORITY_LOW,
                             ePacketFlags flags = PACKETFLAG_RELIABLE, uint8_t channel = 0);
    // Every joined, non-console machine for which the object is created.
    void SendObjectRelatedPacket(Packet* packet, CNetObject* object, ePacketPriority priority = PACKETPRIORITY_LOW,
                                 ePacketFlags flags = PACKETFLAG_RELIABLE, uint8_t channel = 0);

    // One create record (size, identifier, create and sync records). False, with nothing
    // written, when the record would not fit its uint16 size (logged).
    bool WriteCreateRecord(Tarnwell3D::Stream* stream, CNetObject* object);
    // One sync record (size, identifier, sync record); false as above.
    bool WriteSyncRecord(Tarnwell3D::Stream* stream, CNetObject* object);

    // INetObjectResolver
    Tarnwell3D::CBaseObject* FindNetObject(int32_t id) override { return FromId(id); }
    bool GetNetObjectId(Tarnwell3D::CBaseObject* object, int32_t& id) override;

protected:
    friend class CNetObject; // name map and per-machine bitset upkeep

    void NameChanged(CNetObject* object, const std::string& oldName);
    // Mirrors the object's created and exists bits of the machine index into the bitsets.
    void MachineBitsChanged(const CNetObject* object, int index);

private:
    // What the stream tests need of a machine, looked up once per walk.
    struct tMachineView
    {
        CNetMachine* m_pMachine;
        int32_t m_Dimension; // -1 without a player
        bool m_bHasPlayer;
        bool m_bHasPosition;
        Tarnwell3D::CVector3D m_Position;
    };
    tMachineView ViewMachine(CNetMachine* machine) const;
    // The distance test of the stream-in and stream-out rules; false when a position is missing.
    static bool GetDistance(CNetObject* object, const tMachineView& view, float& distance);
    bool PassesStreamIn(CNetObject* object, const tMachineView& view);
    // Every how many sync passes the object goes to the machine: 1 near, 2 or 4 farther away.
    static uint32_t GetSyncBand(CNetObject* object, const tMachineView& view);
    bool IsBehind(CNetMachine* machine) const;
    // Per 64 slots: the objects not yet created for the machine that may stream in, and the
    // created ones that may have to go; the rest are settled by the pass's snapshot.
    uint64_t CreationCandidates(size_t word, uint64_t todo, const tMachineView& view, const CSlotBitset* inDimension);
    uint64_t DeletionCandidates(size_t word, uint64_t created, const tMachineView& view,
                                const CSlotBitset* inDimension);

    // Drops the machine's created mark; a transient object that nobody has any more is destroyed.
    // Returns true when the object was destroyed.
    bool StopExistingFor(CNetObject* object, CNetMachine* machine);
    bool IsOutOfRange(CNetObject* object, const tMachineView& view);
    bool StaysFor(CNetObject* object, const tMachineView& view);
    // Writes the record bytes of the object into m_Record and checks the size.
    bool BuildRecord(CNetObject* object, bool create);
    void ReleaseSlot(CNetObject* object);

    CNetCompatibilityShim* m_pNetwork = nullptr;
    CNetMachines* m_pMachines = nullptr;
    INetObjectEvents* m_pEvents = nullptr;
    CNetObject* m_Slots[kSlotCount] = {};
    size_t m_Count = 0;
    size_t m_FirstFreeHint = 0;
    std::unordered_map<int32_t, CNetObject*> m_Ids;
    std::unordered_map<std::string, CNetObject*> m_Names;
    int32_t m_NextId = 0;
    // Per machine index: the slots created there, and the slots whose exists bit is clear.
    std::vector<CSlotBitset> m_Created;
    std::vector<CSlotBitset> m_Hidden;
    CSlotBitset m_Live;                    // registered objects with an id: the only ones streamed
    CStreamSnapshot m_Snapshot;            // valid during a stream pass
    CSlotBitset m_Near;                    // scratch: the snapshot's objects near one client
    Tarnwell3D::CUnlimitedStream m_Record; // scratch for one record, reused
    // Per pass: each object's sync record bytes, written once, copied for every recipient.
    std::vector<uint32_t> m_SyncOffsets;
    Tarnwell3D::CUnlimitedStream m_SyncCache;
    uint32_t m_SyncPass = 0;
    bool m_bSyncDistanceBands = true;
};
