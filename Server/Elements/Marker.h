// CServerMarker: a marker shape at a plain position with a radius; it has no sync state. Owned by
// the element manager once registered; main thread only.
#pragma once

#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetObject.h"

class CServerMarker : public CNetObject
{
public:
    explicit CServerMarker(CNetObjectMgr* manager);

    bool SetPosition(const Tarnwell3D::CVector3D& position) override;
    bool GetPosition(Tarnwell3D::CVector3D& position) override;
    bool ReadCreatePacket(Tarnwell3D::Stream* stream) override;
    bool WriteCreatePacket(Tarnwell3D::Stream* stream) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }

private:
    Tarnwell3D::CVector3D m_Position;
    float m_Radius = 1.0f;
};
