// CServerResourceMgr: resource starts and stops as the game clients hear of them.
#include "Server/App/ServerResourceMgr.h"

#include <cstring>

#include "Engine/BinaryWriter.h"
#include "Engine/CRC32.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

CServerResourceMgr::CServerResourceMgr(CFileSystem* pFileSystem, CScripting* pScripting,
                                       CNetCompatibilityShim* pNetwork)
    : CResourceMgr(pFileSystem, pScripting), m_pNetwork(pNetwork)
{
}

// A running resource is sent as a count of 1 followed by its record, the same layout
// WriteRunningResources gives the join packet. A stopped one is identified only by the
// CRC32Hash::GetHash value of its name.
void CServerResourceMgr::RefreshResourceState(CResource* pResource)
{
    const std::string& Name = pResource->GetName();
    Packet Message(pResource->IsRunning() ? PACKET_RESOURCE_START : PACKET_RESOURCE_STOP);
    if (pResource->IsRunning())
    {
        CBinaryWriter(&Message).WriteUInt32(1);
        pResource->WriteClientInfo(&Message);
    }
    else
        CBinaryWriter(&Message).WriteUInt32(CRC32Hash::GetHash(Name.data(), Name.size(), true));
    m_pNetwork->SendEveryonePacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

void CServerResourceMgr::WriteRunningResources(Stream* pStream) const
{
    // Running resources are gathered first because the count must come before the records in the
    // stream.
    std::vector<CResource*> Running;
    for (CResource* pResource : GetResources())
    {
        if (pResource->IsRunning())
            Running.push_back(pResource);
    }
    CBinaryWriter(pStream).WriteUInt32(static_cast<uint32_t>(Running.size()));
    for (CResource* pResource : Running)
        pResource->WriteClientInfo(pStream);
}
