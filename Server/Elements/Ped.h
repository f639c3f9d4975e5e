// CServerPed: a person in the world (script peds, and players through CServerPlayer): health,
// armour, headings, weapons, the vehicle it enters, sits in or leaves, and its sync record. Owned
// by the element manager once registered; main thread only.
#pragma once

#include "Server/Elements/Physical.h"

class CServerVehicle;

enum eVehicleEnteringState : int32_t
{
    VEHICLE_STATE_NONE = 0,
    VEHICLE_STATE_ENTERING = 1,
    VEHICLE_STATE_ENTERING_DOOR = 2,
    VEHICLE_STATE_IN_VEHICLE = 3,
    VEHICLE_STATE_EXITING = 4,
};

class CServerPed : public CServerPhysical
{
public:
    static constexpr uint8_t kSeatCount = 9;
    static constexpr size_t kMaxPedBlob = 1024;

    explicit CServerPed(CNetObjectMgr* manager, int32_t type = ELEMENT_PED) : CServerPhysical(manager, type) {}

    void SetHeading(float heading) override;
    float GetHeading() override { return m_Heading[1]; }
    bool CanExistForMachine(CNetMachine* machine) override;
    bool HasPlainExistence() override { return GetVehicle() == nullptr; }

    bool ReadCreatePacket(Tarnwell3D::Stream* stream) override;
    bool WriteCreatePacket(Tarnwell3D::Stream* stream) override;
    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override;
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override;
    // The vehicle it names takes it as the occupant of its seat.
    void OnSyncRead(CNetMachine* sender) override;

    // Stores the state and vehicle (null: none) and tells the clients that have the ped; with a
    // vehicle the ped's syncer is sent the vehicle first. False, with nothing changed, for a seat
    // outside 0..8.
    bool SetVehicleEnteringState(CServerVehicle* vehicle, uint8_t seat, int32_t state);
    int32_t GetVehicleEnteringState() const { return m_VehicleState; }
    int32_t GetVehicleId() const { return m_VehicleId; }
    uint8_t GetSeat() const { return m_Seat; }
    // The registered vehicle the ped names, or null.
    CServerVehicle* GetVehicle() const;

    // With hold the weapon and ammunition become the current ones; the clients are always told.
    void GiveWeapon(int32_t weapon, int32_t ammunition, bool hold);
    // Triggers "OnPedSpawn" through the manager.
    void OnSpawned();

    int32_t GetPedType() const { return m_PedType; }
    void SetPedType(int32_t type) { m_PedType = type; }
    float GetHealth() const { return m_Health; }
    void SetHealth(float health) { m_Health = health; }
    float GetArmour() const { return m_Armour; }
    void SetArmour(float armour) { m_Armour = armour; }
    uint16_t GetWeapon() const { return m_Weapon; }
    uint16_t GetAmmunition() const { return m_Ammunition; }
    uint16_t GetClipAmmunition() const { return m_ClipAmmunition; }
    uint8_t GetWeaponState() const { return m_WeaponState; }
    bool IsWasted() const { return m_bWasted; }
    void SetWasted(bool wasted) { m_bWasted = wasted; }

protected:
    int32_t m_PedType = 0;
    float m_Heading[2] = {0.0f, 0.0f};
    float m_Health = 100.0f;
    float m_Armour = 0.0f;
    uint8_t m_PedFlag = 0;
    int32_t m_VehicleState = VEHICLE_STATE_NONE;
    int32_t m_VehicleId = INVALID_NETWORK_ID;
    uint8_t m_Seat = 0;
    uint16_t m_Weapon = 0;
    uint16_t m_Ammunition = 0;
    uint16_t m_ClipAmmunition = 0;
    uint8_t m_WeaponState = 0;
    bool m_bWasted = false;
    std::vector<uint8_t> m_PedBlob; // opaque sync data of the games other than GTA IV
};
