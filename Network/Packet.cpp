#include "Network/Packet.h"

Packet::Packet(uint32_t id)
{
    Write<uint32_t>(PACKET_MAGIC);
    Write<uint32_t>(id);
}
