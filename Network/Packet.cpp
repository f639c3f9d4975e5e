// Building one game message: its header and payload, ready for the transport to copy.
#include "Network/Packet.h"

Packet::Packet(uint32_t id)
{
    Write<uint32_t>(PACKET_MAGIC);
    Write<uint32_t>(id);
}
