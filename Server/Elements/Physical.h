// CServerPhysical: an entity that moves: velocity and turn velocity, carried in its sync record
// after the matrix. Owned by the element manager once registered; main thread only.
#pragma once

#include "Server/Elements/Entity.h"

class CServerPhysical : public CServerEntity
{
public:
    CServerPhysical(CNetObjectMgr* manager, int32_t type) : CServerEntity(manager, type) {}

    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override;
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override;

    const Tarnwell3D::CVector3D& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Tarnwell3D::CVector3D& velocity) { m_Velocity = velocity; }
    const Tarnwell3D::CVector3D& GetTurnVelocity() const { return m_TurnVelocity; }
    void SetTurnVelocity(const Tarnwell3D::CVector3D& velocity) { m_TurnVelocity = velocity; }

protected:
    Tarnwell3D::CVector3D m_Velocity;
    Tarnwell3D::CVector3D m_TurnVelocity;
};
