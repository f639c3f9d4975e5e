// CGTAServerManager: the game server's element manager: the server's object manager plus the
// element factory (each kind with its flags and stream distances), the game the records are
// shaped for, the vehicle colour tables, the ped and pickup events, map loading and the script
// class of each element kind (GetElementClass). The server owns it; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Server/World/ServerManager.h"

class CServerPed;
class CVehicleColours;

namespace Tarnwell3D
{
class CEventHandlers;
class CEventType;
} // namespace Tarnwell3D

class CGTAServerManager : public CServerManager
{
public:
    struct tSettings
    {
        int32_t m_Game = 0;
        float m_StreamInDistance = 100.0f;
        float m_StreamOutDistance = 200.0f;
        float m_PickupStreamInDistance = 50.0f;
        float m_PickupStreamOutDistance = 100.0f;
    };

    // The server is borrowed and outlives the manager; null for a manager on its own (tests).
    explicit CGTAServerManager(CBaseServer* pServer = nullptr);

    // A new element of a leaf kind (count 1, owned by the caller), unregistered; null for a type
    // mask that names no leaf class.
    CNetObject* Create(int32_t type) override;

    void SetSettings(const tSettings& settings) { m_Settings = settings; }
    const tSettings& GetSettings() const { return m_Settings; }
    // The records of GTA IV differ from the other games'.
    bool IsGTAIV() const;
    // Borrowed; null when vehicles cannot randomise their colours.
    void SetVehicleColours(CVehicleColours* colours) { m_pVehicleColours = colours; }
    CVehicleColours* GetVehicleColours() const { return m_pVehicleColours; }

    // Creates the ped and pickup event types in the registry (which outlives the manager).
    void CreateEvents(Tarnwell3D::CEventHandlers& Registry);
    // "OnPedSpawn" for a ped or player that was just created.
    void TriggerPedSpawn(CServerPed* pPed);
    // Triggers the ped or pickup event of that name; true when a handler prevented the default.
    bool TriggerEvent(const char* pszName, const Tarnwell3D::CArgumentArray& Arguments);
    Tarnwell3D::CEventType* GetEventType(const char* pszName) const;

    // The most derived class registered for the element type.
    Tarnwell3D::ReflectedClass* GetElementClass(int32_t Type) const override;

    // The vehicles and pickups of a map, owned by the resource; always true.
    bool LoadMap(const Tarnwell3D::CElementChunk* pRoot, Tarnwell3D::CResource* pResource) override;

    struct tKindClass
    {
        int32_t m_Type;
        Tarnwell3D::ReflectedClass* m_pClass;
    };
    // The script class of one element kind, made by the script interface's registration
    // (ScriptApi/ElementApi.h); GetElementClass picks the most specific one.
    void AddKindClass(const tKindClass& Kind) { m_KindClasses.push_back(Kind); }

private:
    tSettings m_Settings;
    std::vector<tKindClass> m_KindClasses;
    Tarnwell3D::CEventHandlers* m_pEventRegistry = nullptr;
    CVehicleColours* m_pVehicleColours = nullptr;
};
