// CServerPlayer: the ped a client plays; it relays a little more state than a ped and its
// position is owned by its client, so setting it tells the clients. Owned by the element manager
// once registered; main thread only.
#pragma once

#include "Server/Elements/Ped.h"

class CServerPlayer : public CServerPed
{
public:
    static constexpr size_t kRelayedBytes = 48;

    explicit CServerPlayer(CNetObjectMgr* manager) : CServerPed(manager, ELEMENT_PLAYER) {}

    bool SetPosition(const Tarnwell3D::CVector3D& position) override;
    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override;
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override;
    // As a ped's, and a driver's client simulates the vehicle.
    void OnSyncRead(CNetMachine* sender) override;

private:
    uint16_t m_RelayedWord = 0;
    uint8_t m_RelayedBytes[kRelayedBytes] = {};
    float m_RelayedFloat = 0.0f;
    bool m_bRelayedFlag = true;
    uint16_t m_RelayedTail = 4;
};
