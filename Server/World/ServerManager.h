// CServerManager: the server's object manager: the resource-facing CManager joined to the object
// manager, handing its elements and clients to scripts as "Element" and "Client" (the classes the
// script interface registers, ScriptApi/ElementApi.h). The server owns it; main thread only.
// Lifecycle: constructed -> given its script classes once, when the script interface is registered
// -> elements live and die -> destroyed (every element destroyed with its delete broadcast).
#pragma once

#include "Multiplayer/NetObjectMgr.h"
#include "Scripting/Manager.h"

class CBaseServer;

namespace Tarnwell3D
{
class CArgumentArray;
class CScripting;
class ReflectedClass;
class ReflectedNamespace;
} // namespace Tarnwell3D

class CServerManager : public Tarnwell3D::CManager, public CNetObjectMgr
{
public:
    // The server is borrowed and outlives the manager; null for a manager on its own (tests).
    explicit CServerManager(CBaseServer* pServer = nullptr) : m_pServer(pServer) {}

    CBaseServer* GetServer() const { return m_pServer; }

    // Every registered element the resource owns is destroyed, its delete reaching the clients.
    void RemoveThingsAssociatedWithResource(Tarnwell3D::CResource* pResource) override;

    // The script classes its elements and clients are handed to scripts as, made by the script
    // interface's registration (ScriptApi/ElementApi.h); null before it.
    void SetElementClasses(Tarnwell3D::ReflectedClass* pElementClass, Tarnwell3D::ReflectedClass* pFlagsClass);
    void SetClientClass(Tarnwell3D::ReflectedClass* pClientClass) { m_pClientClass = pClientClass; }

    Tarnwell3D::ReflectedClass* GetElementClass(int32_t) const override { return m_pElementClass; }
    Tarnwell3D::ReflectedClass* GetClientClass() const override { return m_pClientClass; }
    Tarnwell3D::ReflectedClass* GetBaseElementClass() const { return m_pElementClass; }
    Tarnwell3D::ReflectedClass* GetFlagsClass() const { return m_pFlagsClass; }

    // A new array (one reference, the caller's) of every registered element whose type has every
    // bit of Type, in slot order.
    Tarnwell3D::CArgumentArray* GetElementsOfType(int32_t Type) const;
    size_t CountElementsOfType(int32_t Type) const;

    // Makes the element the machine's player (null: none): the element takes the machine's name,
    // every client hears of the change and the machine learns its player once it has the element.
    // Nothing happens when the element already is the player.
    void SetPlayer(CNetMachine* pMachine, CNetObject* pElement);
    // PACKET_PLAYER: the player's id once the machine has the element, else -1.
    void SendPlayer(CNetMachine* pMachine);
    // Destroys the machine's player element (with its delete broadcast) and clears its player.
    void DespawnPlayer(CNetMachine* pMachine);

private:
    CBaseServer* m_pServer;
    Tarnwell3D::ReflectedClass* m_pElementClass = nullptr;
    Tarnwell3D::ReflectedClass* m_pFlagsClass = nullptr;
    Tarnwell3D::ReflectedClass* m_pClientClass = nullptr;
};
