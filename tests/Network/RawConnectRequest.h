// A raw ENet connection request, the first datagram a client sends, for tests and load programs
// that open connections they never finish (half-open floods).
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <enet/enet.h>
#include <vector>

// The request with the connect id, asking for two channels.
inline std::vector<unsigned char> RawConnectRequest(uint32_t connectId)
{
    ENetProtocolConnect command;
    std::memset(&command, 0, sizeof(command));
    command.header.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    command.header.channelID = 0xFF;
    command.header.reliableSequenceNumber = htons(1);
    command.mtu = htonl(1400);
    command.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    command.channelCount = htonl(2);
    command.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    command.packetThrottleAcceleration = htonl(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    command.packetThrottleDeceleration = htonl(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    command.connectID = connectId;
    const uint16_t peerId = htons(ENET_PROTOCOL_MAXIMUM_PEER_ID);
    std::vector<unsigned char> datagram(sizeof(peerId) + sizeof(command));
    std::memcpy(datagram.data(), &peerId, sizeof(peerId));
    std::memcpy(datagram.data() + sizeof(peerId), &command, sizeof(command));
    return datagram;
}
