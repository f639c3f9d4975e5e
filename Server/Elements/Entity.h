// CServerEntity: an element placed in the game world (ped, vehicle, object, building): its matrix
// (rotation rows and position row), model, interior and the fields some records only relay.
// Owned by the element manager once registered; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Mathematics/Matrix4x4.h"
#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetObject.h"

class CGTAServerManager;

class CServerEntity : public CNetObject
{
public:
    static constexpr size_t kMaxGameBlob = 1024;

    CServerEntity(CNetObjectMgr* manager, int32_t type);

    bool SetPosition(const Tarnwell3D::CVector3D& position) override;
    bool GetPosition(Tarnwell3D::CVector3D& position) override;
    bool SetRotation(const Tarnwell3D::CVector3D& rotation) override;
    bool GetRotation(Tarnwell3D::CVector3D& rotation) override;
    virtual void SetHeading(float heading);
    virtual float GetHeading();
    // Stores the model and tells the clients that have the element.
    virtual void SetModelIndex(int32_t model);

    bool ReadCreatePacket(Tarnwell3D::Stream* stream) override;
    bool WriteCreatePacket(Tarnwell3D::Stream* stream) override;
    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override;
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override;

    const Tarnwell3D::CMatrix4x4& GetMatrix() const { return m_Matrix; }
    void SetMatrix(const Tarnwell3D::CMatrix4x4& matrix) { m_Matrix = matrix; }
    int32_t GetModelIndex() const { return m_ModelIndex; }
    uint8_t GetInterior() const { return m_Interior; }
    // Stores the interior and tells the clients that have the element.
    void SetInterior(uint8_t interior);
    uint8_t GetCreationFlags() const { return m_CreationFlags; }
    void SetCreationFlags(uint8_t flags) { m_CreationFlags = flags; }
    int32_t GetCreatorIndex() const { return m_CreatorIndex; }
    void SetCreatorIndex(int32_t index) { m_CreatorIndex = index; }

protected:
    // The manager as the game server's, or null outside a server (tests of bare objects).
    CGTAServerManager* GetServerManager() const;
    bool IsGTAIV() const;
    // The entity fields of the create record: model, interior, creation flags.
    bool WriteEntityCreate(Tarnwell3D::Stream* stream);
    bool ReadEntityCreate(Tarnwell3D::Stream* stream);

    Tarnwell3D::CMatrix4x4 m_Matrix = Tarnwell3D::CMatrix4x4::Identity();
    int32_t m_ModelIndex = -1;
    uint8_t m_Interior = 0;
    int32_t m_RelayedId = INVALID_NETWORK_ID;
    Tarnwell3D::CVector3D m_RelayedVector;
    uint8_t m_CreationFlags = 0;
    int32_t m_CreatorIndex = -1;
    std::vector<uint8_t> m_GameBlob; // opaque GTA IV sync data
};
