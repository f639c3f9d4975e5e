// CServerResourceMgr: the server's resource manager. Beyond the engine's manager it tells the game
// clients which resources run: each start and stop goes to every peer as it happens, and a client
// that has just joined gets every running resource at once. Built and owned by the server; main
// thread only.
#pragma once

#include "Scripting/ResourceMgr.h"

class CNetCompatibilityShim;

class CServerResourceMgr : public Tarnwell3D::CResourceMgr
{
public:
    // All three are borrowed and outlive the manager.
    CServerResourceMgr(Tarnwell3D::CFileSystem* pFileSystem, Tarnwell3D::CScripting* pScripting,
                       CNetCompatibilityShim* pNetwork);

    // PACKET_RESOURCE_START with the resource's record when it runs, else PACKET_RESOURCE_STOP with
    // the CRC-32 of its lower-cased name, to every peer.
    void RefreshResourceState(Tarnwell3D::CResource* pResource) override;
    // The payload of the join's PACKET_RESOURCE_START: the count, then each running resource's record.
    void WriteRunningResources(Tarnwell3D::Stream* pStream) const;

private:
    CNetCompatibilityShim* m_pNetwork;
};
