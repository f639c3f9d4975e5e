// CServerVehicle: a car, bike, boat or aircraft: health, colours, locks, engine, the damage state
// its sync record packs into bits, and the peds in its nine seats. An empty vehicle's state is not
// relayed. Owned by the element manager once registered; main thread only.
#pragma once

#include "Engine/TarnwellReference.h"
#include "Server/Elements/Physical.h"

class CServerPed;

namespace Tarnwell3D
{
class CBinaryReader;
class CBinaryWriter;
} // namespace Tarnwell3D

class CServerVehicle : public CServerPhysical
{
public:
    static constexpr size_t kDamageStateSize = 23; // kind, 21 state values, extra flags
    static constexpr float kFullHealth = 1000.0f;

    explicit CServerVehicle(CNetObjectMgr* manager, int32_t type = ELEMENT_VEHICLE) : CServerPhysical(manager, type) {}

    // Stores the model, tells the clients and picks new colours (without telling them).
    void SetModelIndex(int32_t model) override;
    bool CanSendSync() override;
    bool CanSendSync(CNetMachine* machine) override;
    // Seated peds are taken out (players and peds of a resource) or destroyed (the others).
    void Remove() override;

    bool ReadCreatePacket(Tarnwell3D::Stream* stream) override;
    bool WriteCreatePacket(Tarnwell3D::Stream* stream) override;
    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override;
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override;

    // The ped in the seat while it still names this vehicle and seat; null otherwise.
    CServerPed* GetOccupant(uint8_t seat) const;
    // False for a seat outside 0..8.
    bool SetOccupant(uint8_t seat, CServerPed* ped);
    bool HasOccupant() const;

    // Picks one of the model's colour combinations; a warning and no change when it has none.
    void RandomiseColours();
    // Tells the clients the current colours.
    void ApplyColourChanges();
    void SetColours(const uint8_t colours[4]);
    void SetRGBColours(const uint32_t colours[4]);
    bool UsesRGBColours() const { return m_bRGBColours; }
    const uint8_t* GetColours() const { return m_Colours; }
    const uint32_t* GetRGBColours() const { return m_RGBColours; }
    // Back to full health; the clients are told.
    void Fix();
    // Stored and sent only when it changes.
    void SetDoorsLocked(uint8_t state);
    uint8_t GetLockState() const { return m_LockState; }
    bool AreDoorsLocked() const { return m_LockState > 1; }
    void SetEngine(bool on);
    bool GetEngine() const { return m_bEngine; }
    bool GetSiren() const { return m_bSiren; }
    void SetSiren(bool on) { m_bSiren = on; }
    float GetHealth() const { return m_Health; }
    void SetHealth(float health) { m_Health = health; }
    bool HasStrongGrip() const { return m_bStrongGrip; }
    void SetStrongGrip(bool on) { m_bStrongGrip = on; }
    const uint8_t* GetDamageState() const { return m_DamageState; }

protected:
    // The vehicle's part of the sync record after the physical fields (trains reuse it).
    bool WriteVehicleSync(Tarnwell3D::Stream* stream);
    bool ReadVehicleSync(Tarnwell3D::Stream* stream);

private:
    bool WriteDamage(Tarnwell3D::CBinaryWriter& writer) const;
    bool ReadDamage(Tarnwell3D::CBinaryReader& reader);

    float m_Health = kFullHealth;
    float m_VehicleFloats[3] = {};
    uint8_t m_SyncFlag = 0;
    bool m_bStrongGrip = false;
    bool m_bEngine = false;
    bool m_bSiren = false;
    uint8_t m_Colours[4] = {};
    bool m_bRGBColours = false;
    uint32_t m_RGBColours[4] = {};
    uint8_t m_LockState = 1;
    bool m_bSecondFlag = false;
    uint32_t m_VehicleWord = 0;
    uint8_t m_DamageState[kDamageStateSize] = {};
    int32_t m_ExtraPair[2] = {};
    Tarnwell3D::Weak<CNetObject> m_Occupants[9]; // peds
};
