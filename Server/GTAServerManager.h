// CGTAServerManager: the game server's element manager: the object manager plus the element
// factory (each kind with its flags and stream distances), the game the records are shaped for
// and the vehicle colour tables. The server owns it; main thread only. The script interface of
// elements is registered on it by the scripting side.
#pragma once

#include <cstdint>

#include "Multiplayer/NetObjectMgr.h"

class CVehicleColours;

class CGTAServerManager : public CNetObjectMgr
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

    CGTAServerManager() = default;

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

private:
    tSettings m_Settings;
    CVehicleColours* m_pVehicleColours = nullptr;
};
