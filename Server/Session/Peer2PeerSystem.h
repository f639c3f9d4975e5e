// CPeer2PeerSystem: vehicles and peds that a client's own game created (traffic, for example)
// and hands to the server with synclocalentities on. Each becomes a transient element that always
// exists for its syncer, synced by the client that sent it, and the client is told the id it got.
// Each client may keep only so many of them alive at once, and a record naming a position that is
// not finite, or a parent that is not an existing element, is refused. The game server owns it;
// main thread only, in the network step of the main loop.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Mathematics/Vector3D.h"
#include "Engine/TarnwellReference.h"

class CGTAServerManager;
class CNetMachine;
class CNetObject;

namespace Tarnwell3D
{
class Stream;
}

class CPeer2PeerSystem
{
public:
    // Live client-created elements one client may hold when server.xml does not say.
    static constexpr int32_t kDefaultLimitPerClient = 64;
    // A client's vehicle that asks for a free spot is refused this close to another entity.
    static constexpr float kBlockingDistance = 10.0f;

    // The element manager is borrowed and outlives the system.
    explicit CPeer2PeerSystem(CGTAServerManager& Elements) : m_Elements(Elements) {}

    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }
    // Below 0 counts as 0: no client may create elements.
    void SetLimitPerClient(int32_t Limit) { m_LimitPerClient = Limit < 0 ? 0 : Limit; }
    int32_t GetLimitPerClient() const { return m_LimitPerClient; }

    // PACKET_LOCAL_VEHICLE (type ELEMENT_VEHICLE) or PACKET_LOCAL_PED (ELEMENT_PED) from a client.
    void ProcessEntity(CNetMachine* pSender, int32_t Type, Tarnwell3D::Stream* pPayload);
    // The client-created elements of the client that are still alive.
    size_t CountLiveElements(CNetMachine* pCreator);

private:
    struct tCreated
    {
        Tarnwell3D::Weak<CNetObject> m_pElement;
        Tarnwell3D::Weak<CNetMachine> m_pCreator;
    };

    void SendResult(CNetMachine* pSender, int32_t Type, int32_t Reference, uint64_t Token, int32_t Id);
    // Whether an entity stands within the blocking distance of the position.
    bool IsSpotTaken(const Tarnwell3D::CVector3D& Position) const;
    // Drops the entries whose element or creator is gone.
    void Prune();

    CGTAServerManager& m_Elements;
    bool m_bEnabled = false;
    int32_t m_LimitPerClient = kDefaultLimitPerClient;
    std::vector<tCreated> m_Created;
};
