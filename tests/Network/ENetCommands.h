// Test helper: ENet commands written by hand in ENet's byte order, as a datagram carries them
// after its header, for the tests that read datagrams ahead of ENet.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <enet/enet.h>
#include <vector>

namespace ENetCommands
{
using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& bytes, const void* data, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

// One send command of the kind, on the channel, with its payload (only its length matters).
inline Bytes Send(uint8_t command, uint8_t channel, uint16_t payload, uint32_t total = 0)
{
    Bytes bytes;
    if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT)
    {
        ENetProtocolSendFragment fragment = {};
        fragment.header.command = command | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
        fragment.header.channelID = channel;
        fragment.dataLength = htons(payload);
        fragment.fragmentCount = htonl(2);
        fragment.totalLength = htonl(total);
        Append(bytes, &fragment, sizeof(fragment));
    }
    else
    {
        ENetProtocol send = {};
        send.header.command = command;
        send.header.channelID = channel;
        if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
            send.sendReliable.dataLength = htons(payload);
        else if (command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE)
            send.sendUnreliable.dataLength = htons(payload);
        else
            send.sendUnsequenced.dataLength = htons(payload);
        Append(bytes, &send, enet_protocol_command_size(command));
    }
    bytes.resize(bytes.size() + payload, 'x');
    return bytes;
}

inline Bytes Ping()
{
    ENetProtocolPing ping = {};
    ping.header.command = ENET_PROTOCOL_COMMAND_PING | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    Bytes bytes;
    Append(bytes, &ping, sizeof(ping));
    return bytes;
}

inline Bytes Join(std::vector<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

inline Bytes CutShort(Bytes bytes, size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}
} // namespace ENetCommands
