// CServerPickup: an item lying in the world for peds to collect, at a plain position; it has no
// sync state. Owned by the element manager once registered; main thread only.
#pragma once

#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetObject.h"

class CServerPickup : public CNetObject
{
public:
    explicit CServerPickup(CNetObjectMgr* manager);

    bool SetPosition(const Tarnwell3D::CVector3D& position) override;
    bool GetPosition(Tarnwell3D::CVector3D& position) override;
    bool ReadCreatePacket(Tarnwell3D::Stream* stream) override;
    bool WriteCreatePacket(Tarnwell3D::Stream* stream) override;

    int32_t GetModel() const { return m_Model; }
    void SetModel(int32_t model) { m_Model = model; }
    uint8_t GetPickupType() const { return m_PickupType; }
    void SetPickupType(uint8_t type) { m_PickupType = type; }
    uint32_t GetValue() const { return m_Value; }
    void SetValue(uint32_t value) { m_Value = value; }

private:
    Tarnwell3D::CVector3D m_Position;
    int32_t m_Model = 0;
    uint8_t m_PickupType = 2;
    uint32_t m_Value = 0;
};
