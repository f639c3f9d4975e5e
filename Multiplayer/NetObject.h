// CNetObject: the base of everything the server replicates to clients (players, vehicles,
// pickups...): network id, type mask, replication flags, syncer, dimension, parent and children,
// name, script data, per-machine state and stream distances, plus the generic create record and
// the messages that report property changes. The object manager (CNetObjectMgr) registers,
// streams and destroys objects and holds a reference to every registered one; everything else
// shares them through Strong references. Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "Engine/ArgumentMap.h"
#include "Engine/Mathematics/Vector3D.h"
#include "Engine/TarnwellReference.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetworkId.h"

class CNetObjectMgr;
class Packet;

namespace Tarnwell3D
{
class CResource;
class Stream;
} // namespace Tarnwell3D

// Bits of the 16-bit replication flags word.
enum eNetObjectFlag : uint16_t
{
    NETOBJECT_REGISTERED = 0x0001,
    NETOBJECT_DELETING = 0x0002,
    NETOBJECT_ON_ALL_DIMENSIONS = 0x0004,
    NETOBJECT_FORCED_SYNCER = 0x0008,
    NETOBJECT_FIND_SYNCER = 0x0010,
    NETOBJECT_SEND_SYNC = 0x0020,
    NETOBJECT_DISTANCE_STREAMING = 0x0040,
    NETOBJECT_ALWAYS_EXIST_FOR_SYNCER = 0x0080,
    NETOBJECT_DEFAULT_EXISTANCE = 0x0100,
    NETOBJECT_TRANSIENT = 0x0200,
    NETOBJECT_ONLY_SYNC_IF_DETACHED = 0x0400,
    NETOBJECT_NETWORKED = 0x0800,
};

// The flags of a fresh net object: find syncer, send sync, default existence, networked.
constexpr uint16_t kDefaultNetObjectFlags = 0x0930;

// Per-machine state bits.
struct tMachineInfo
{
    static constexpr uint8_t kCreated = 1; // the create record reached the machine
    static constexpr uint8_t kDirty = 2;   // new state arrived since the machine's last sync
    static constexpr uint8_t kExists = 4;  // the element may exist for the machine

    void Reset() { m_Bits = kExists; }

    uint8_t m_Bits = kExists;
};

class CNetObject : public Tarnwell3D::CBaseObject
{
public:
    static constexpr int kMaxChildren = 8;
    static constexpr int kMachineCount = 256;

    // The manager is borrowed and must outlive the object; it may be null for a detached object
    // (tests). type is the element type mask.
    CNetObject(CNetObjectMgr* manager, int32_t type);
    ~CNetObject() override;

    // ---- Replication hooks, overridden by the element classes ----
    Tarnwell3D::CArgument* CreateArgument() override;
    // The script class of the element's kind, as the manager registered it; null before that.
    Tarnwell3D::ReflectedClass* GetReflectedClass() override;
    // Attaches to parent (null detaches). False when parent already is the parent, or its eight
    // child slots are taken (the object is then left without a parent, no message sent).
    virtual bool SetParent(CNetObject* parent);
    // Called by the manager's destroy: detaches, destroys or detaches the children, leaves the
    // name map.
    virtual void Remove();
    // The generic create record, then the class's own fields. False on a short or bad record.
    virtual bool ReadCreatePacket(Tarnwell3D::Stream* stream);
    // Reads the class's sync record; false on a short record or a value that cannot be taken
    // (NaN or infinite). Fields read before the failure may have changed: use ApplySyncRecord
    // for records from the wire.
    virtual bool ReadSyncPacket(Tarnwell3D::Stream* stream);
    virtual bool WriteCreatePacket(Tarnwell3D::Stream* stream);
    virtual bool WriteSyncPacket(Tarnwell3D::Stream* stream);
    virtual bool CanBeDeleted() { return true; }
    virtual bool CanSendSync();
    virtual bool CanSendSync(CNetMachine* machine);
    virtual bool CanBeSyncer(CNetMachine*) { return HasFlag(NETOBJECT_NETWORKED); }
    virtual bool CanExistForMachine(CNetMachine* machine);
    // True when CanExistForMachine is the flags-and-exists-bit rule alone (the streaming pass then
    // decides from its snapshot).
    virtual bool HasPlainExistence() { return true; }
    virtual bool SetPosition(const Tarnwell3D::CVector3D&) { return false; }
    virtual bool GetPosition(Tarnwell3D::CVector3D&) { return false; }
    virtual bool SetRotation(const Tarnwell3D::CVector3D&) { return false; }
    virtual bool GetRotation(Tarnwell3D::CVector3D&) { return false; }
    // Registration hooks; nothing to do on the server.
    virtual void OnCreated() {}
    virtual void CreateNetSyncData() {}
    virtual void CreateNetBlender() {}
    // Side effects of a sync record that was read whole (occupancy, syncer hand-over).
    virtual void OnSyncRead(CNetMachine*) {}

    // Reads one sync record from exactly the window given and applies it only when all of it was
    // read, nothing was left over and every value is usable; otherwise the state stays as it was.
    bool ApplySyncRecord(Tarnwell3D::Stream* window, CNetMachine* sender);

    // ---- Identity ----
    CNetObjectMgr* GetManager() const { return m_pManager; }
    int32_t GetId() const { return m_Id; }
    bool IsLocal() const { return m_Id == INVALID_NETWORK_ID; }
    int32_t GetType() const { return m_Type; }
    bool IsType(int32_t mask) const { return (m_Type & mask) == mask; }
    size_t GetSlot() const { return m_Slot; }
    Tarnwell3D::CResource* GetResource() const { return m_pResource; }
    void SetResource(Tarnwell3D::CResource* resource) { m_pResource = resource; }
    uint32_t GetLastSyncTime() const { return m_LastSyncTime; }

    // ---- Flags ----
    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // The registry's own bits (registered, being deleted) are kept whatever `flags` says: losing
    // them would make the manager skip the object's release when it is destroyed.
    void SetFlags(uint16_t flags)
    {
        constexpr uint16_t kRegistryFlags = NETOBJECT_REGISTERED | NETOBJECT_DELETING;
        m_Flags = static_cast<uint16_t>((flags & ~kRegistryFlags) | (m_Flags & kRegistryFlags));
    }

    // ---- Syncer ----
    CNetMachine* GetSyncer() const { return m_pSyncer.Get(); }
    // Stores the syncer and, when it changed, tells the clients that have the object.
    void SetSyncer(CNetMachine* machine, bool forced);
    // Index from the wire or a script; -1, out of range or an empty slot means none. Nothing
    // happens while the syncer is forced.
    void SetSyncerId(int32_t index);

    // ---- Hierarchy, dimension, name ----
    int32_t GetDimension() const { return m_Dimension; }
    void SetDimension(int32_t dimension);
    // The parent's dimension when attached, else its own.
    int32_t GetStreamingDimension() const;
    CNetObject* GetParent() const { return m_pParent; }
    int32_t GetParentId() const { return m_ParentId; }
    void SetParentId(int32_t id) { m_ParentId = id; }
    int GetChildCount() const { return m_ChildCount; }
    // The child in pool slot i (0..7), or null.
    CNetObject* GetChild(int i) const { return i >= 0 && i < kMaxChildren ? m_pChildren[i] : nullptr; }
    // Null when the object has no name.
    const char* GetName() const { return m_Name.empty() ? nullptr : m_Name.c_str(); }
    // Null or empty clears the name; the manager's name map follows while registered.
    void SetName(const char* name);

    // ---- Script data ----
    // Stores a copy (null or nil removes the key) and, with sync, tells the clients first. False,
    // with nothing stored or sent, when the value cannot be copied or, with sync, has no wire form.
    bool SetData(const char* key, const Tarnwell3D::CArgument* value, bool sync);
    Tarnwell3D::CArgument* GetData(const char* key) const { return m_Data.Get(key); }
    bool RemoveData(const char* key);
    void ClearData();
    const Tarnwell3D::CArgumentMap& GetDataMap() const { return m_Data; }

    // ---- Per-machine state; a null machine or one that has left reads false and changes nothing ----
    bool IsCreatedFor(const CNetMachine* machine) const { return HasMachineBit(machine, tMachineInfo::kCreated); }
    void SetCreatedFor(CNetMachine* machine, bool created);
    bool ExistsFor(const CNetMachine* machine) const { return HasMachineBit(machine, tMachineInfo::kExists); }
    void SetExistsFor(CNetMachine* machine, bool exists) { SetMachineBit(machine, tMachineInfo::kExists, exists); }
    // Sets "exists" for all 256 machines.
    void ClearExistsFor();
    bool IsDirty(const CNetMachine* machine) const { return HasMachineBit(machine, tMachineInfo::kDirty); }
    void SetDirty(CNetMachine* machine, bool dirty) { SetMachineBit(machine, tMachineInfo::kDirty, dirty); }
    void SetDirty(bool dirty);
    int32_t GetLowestMachineCreatedFor() const { return m_LowestCreatedFor; }
    // Back to "exists" only; a created mark is dropped as SetCreatedFor(false) would.
    void ResetMachine(CNetMachine* machine);
    // Whether any machine has the object.
    bool IsCreatedForAnyone() const { return m_LowestCreatedFor != -1; }
    // The straight-line distance to the machine's player; false without a player or a position.
    bool GetDistanceToMachine(CNetMachine* machine, float& distance);
    // int32 type, int32 id.
    bool WriteIdentifier(Tarnwell3D::Stream* stream) const;

    float GetStreamInDistance() const { return m_StreamInDistance; }
    void SetStreamInDistance(float distance) { m_StreamInDistance = distance; }
    float GetStreamOutDistance() const { return m_StreamOutDistance; }
    void SetStreamOutDistance(float distance) { m_StreamOutDistance = distance; }

protected:
    // To every joined client that has the object; nothing for an object without an id.
    void SendToCreated(Packet* packet);
    // The 32-bit millisecond clock that stamps the last sync time.
    void StampSyncTime();

private:
    friend class CNetObjectMgr; // registration, ids, slots, destroy

    bool HasMachineBit(const CNetMachine* machine, uint8_t bit) const;
    void SetMachineBit(CNetMachine* machine, uint8_t bit, bool on);
    // Moves the lowest created-for index past index once index lost its mark.
    void UpdateLowestCreatedFor(int index);
    bool AddChild(CNetObject* child);
    void RemoveChild(CNetObject* child);
    // Message about this object: the entry count (1) and the id.
    void BeginMessage(Packet& packet) const;
    bool StoreData(const char* key, const Tarnwell3D::CArgument* value);

    CNetObjectMgr* m_pManager;
    Tarnwell3D::CResource* m_pResource = nullptr; // cleared by the resource's clean-up when it stops
    int32_t m_Type;
    size_t m_Slot = SIZE_MAX;
    int32_t m_Id = INVALID_NETWORK_ID;
    // Weak: a machine that leaves can never be reached through a stale syncer pointer.
    Tarnwell3D::Weak<CNetMachine> m_pSyncer;
    int32_t m_ParentId = INVALID_NETWORK_ID;
    int32_t m_Dimension = 0;
    CNetObject* m_pParent = nullptr;
    CNetObject* m_pChildren[kMaxChildren] = {};
    int m_ChildCount = 0;
    std::string m_Name;
    uint32_t m_LastSyncTime = 0;
    uint16_t m_Flags = kDefaultNetObjectFlags;
    int32_t m_LowestCreatedFor = -1;
    tMachineInfo m_MachineInfo[kMachineCount];
    float m_StreamInDistance = 0.0f;
    float m_StreamOutDistance = std::numeric_limits<float>::infinity();
    Tarnwell3D::CArgumentMap m_Data;
};
