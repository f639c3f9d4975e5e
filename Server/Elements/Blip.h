// CServerBlip: a radar marker. It has a plain position, or follows the entity it is attached to;
// attached, its state is not synced. Owned by the element manager once registered; main thread only.
#pragma once

#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetObject.h"

class CServerBlip : public CNetObject
{
public:
    static constexpr uint8_t kIconFlag = 4; // the icon-or-colour value is an icon

    explicit CServerBlip(CNetObjectMgr* manager);

    bool SetPosition(const Tarnwell3D::CVector3D& position) override;
    bool GetPosition(Tarnwell3D::CVector3D& position) override;

    bool ReadCreatePacket(Tarnwell3D::Stream* stream) override;
    bool WriteCreatePacket(Tarnwell3D::Stream* stream) override;
    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override;
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override;

    uint8_t GetBlipFlags() const { return m_BlipFlags; }
    void SetBlipFlags(uint8_t flags) { m_BlipFlags = flags; }
    uint8_t GetSize() const { return m_Size; }
    void SetSize(uint8_t size) { m_Size = size; }
    uint32_t GetIconOrColour() const { return m_IconOrColour; }
    void SetIconOrColour(uint32_t value) { m_IconOrColour = value; }

private:
    // The attached entity's position when there is one, else its own.
    Tarnwell3D::CVector3D GetShownPosition();

    Tarnwell3D::CVector3D m_Position;
    uint8_t m_BlipFlags = 1;
    uint8_t m_Size = 3;
    uint32_t m_IconOrColour = 0x00FF00FF;
};
