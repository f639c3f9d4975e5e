// CElementEvents: the scripts' element events: "OnElementStreamIn" and "OnElementStreamOut"
// (element, client; a handler may keep the element from streaming) and "OnElementDestroy"
// (element), all bound by their element. The game server owns it and hands it to its element
// manager; the event registry it borrows belongs to the resource manager and outlives it.
// Main thread only.
#pragma once

#include "Multiplayer/NetObjectMgr.h"

namespace Tarnwell3D
{
class CEventHandlers;
class CEventType;
} // namespace Tarnwell3D

class CElementEvents : public INetObjectEvents
{
public:
    explicit CElementEvents(Tarnwell3D::CEventHandlers& registry);

    bool OnElementStreamIn(CNetObject* object, CNetMachine* machine) override;
    bool OnElementStreamOut(CNetObject* object, CNetMachine* machine) override;
    bool OnElementDestroy(CNetObject* object) override;
    void OnElementRemoved(CNetObject* object) override;

private:
    Tarnwell3D::CEventHandlers& m_Registry;
    Tarnwell3D::CEventType* m_pStreamIn;
    Tarnwell3D::CEventType* m_pStreamOut;
    Tarnwell3D::CEventType* m_pDestroy;
};
