// Any bytes a peer sends pass the header check and reach the handler with the rest intact.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Engine/Stream.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"

namespace
{
// Records only that the packet reached the handler and how many payload bytes were left unread.
class CCheckingShim : public CNetCompatibilityShim
{
public:
    void ProcessPacket(const tPeerInfo&, uint32_t, Tarnwell3D::Stream* payload) override
    {
        m_Remaining = payload->GetRemaining();
        m_bReached = true;
    }
    size_t m_Remaining = 0;
    bool m_bReached = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CCheckingShim shim;
    int peer;
    shim.m_bReached = false;
    shim.PacketEvent(&peer, size, data);
    uint32_t magic = 0;
    if (size >= 4)
        memcpy(&magic, data, 4);
    // The magic is read in host byte order, as memcpy copies it; a framed packet must reach the
    // handler with exactly size minus the header still unread, and any other packet must not reach
    // it.
    const bool framed = size >= PACKET_HEADER_SIZE && magic == PACKET_MAGIC;
    if (shim.m_bReached != framed || (framed && shim.m_Remaining != size - PACKET_HEADER_SIZE))
        abort();
    return 0;
}
