// ENet's wire format read ahead of ENet: the datagram header and the send commands, with the
// same bounds ENet's parser applies, so the walk stops wherever ENet's would.
#include "Network/ENetCommandScan.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <enet/enet.h>

namespace
{
// Copies the bytes rather than casting, so the read needs no alignment, then turns network byte
// order into host order; only 2- and 4-byte types take one of the two branches.
template <typename T> T ReadNetworkOrder(const uint8_t* pData)
{
    T Value;
    std::memcpy(&Value, pData, sizeof(Value));
    if constexpr (sizeof(T) == 2)
        return ntohs(Value);
    else
        return ntohl(Value);
}
} // namespace

bool ReadENetHeader(const uint8_t* pData, size_t Length, bool bChecksum, tENetHeader& Header)
{
    // The shortest header is the peer-id field alone, everything before sentTime.
    if (Length < offsetof(ENetProtocolHeader, sentTime))
        return false;
    const uint16_t Field = ReadNetworkOrder<uint16_t>(pData);
    Header.m_PeerId = Field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    Header.m_SessionId = (Field & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;
    Header.m_bCompressed = (Field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0;
    // The sent-time flag adds the time field; without it the header ends before sentTime.
    Header.m_Size = (Field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader)
                                                                       : offsetof(ENetProtocolHeader, sentTime);
    // A checksum of 4 bytes follows the header when the host uses one.
    if (bChecksum)
        Header.m_Size += sizeof(enet_uint32);
    return Length >= Header.m_Size;
}

bool VisitENetMessages(const uint8_t* pCommands, size_t Length, const std::function<bool(const tENetMessage&)>& Visit)
{
    size_t Offset = 0;
    // Each step below advances Offset only after checking that the bytes exist, so Offset never
    // passes Length and the subtraction cannot wrap.
    while (Length - Offset >= sizeof(ENetProtocolCommandHeader))
    {
        const uint8_t* pCommand = pCommands + Offset;
        const uint8_t Number = pCommand[0] & ENET_PROTOCOL_COMMAND_MASK;
        if (Number >= ENET_PROTOCOL_COMMAND_COUNT)
            return true;
        const size_t Size = enet_protocol_command_size(Number);
        // Size 0 marks a number with no command behind it; a size longer than what is left means
        // the command is cut short.
        if (Size == 0 || Length - Offset < Size)
            return true;
        Offset += Size;
        // The byte after the command number is the channel; the length is filled in by the send
        // cases.
        tENetMessage Message = {pCommand[1], 0};
        size_t Payload = 0;
        switch (Number)
        {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            Payload = ReadNetworkOrder<uint16_t>(pCommand + offsetof(ENetProtocolSendReliable, dataLength));
            Message.m_Length = Payload;
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            Payload = ReadNetworkOrder<uint16_t>(pCommand + offsetof(ENetProtocolSendUnreliable, dataLength));
            Message.m_Length = Payload;
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            Payload = ReadNetworkOrder<uint16_t>(pCommand + offsetof(ENetProtocolSendUnsequenced, dataLength));
            Message.m_Length = Payload;
            break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: // both have the reliable fragment's layout
            Payload = ReadNetworkOrder<uint16_t>(pCommand + offsetof(ENetProtocolSendFragment, dataLength));
            // A fragment reports the whole message's length, not its own: each fragment of a
            // 3,000-byte message is visited with 3,000, while Payload is only that fragment's
            // bytes.
            Message.m_Length = ReadNetworkOrder<uint32_t>(pCommand + offsetof(ENetProtocolSendFragment, totalLength));
            break;
        default:
            // Offset already stands past the command's fixed part, and these commands carry no
            // payload to skip.
            continue; // no message: acknowledgements, pings, connection and throttle commands
        }
        if (Length - Offset < Payload)
            return true; // ENet refuses a command whose data runs past the datagram
        Offset += Payload;
        // Stopping here is the only way the walk returns false.
        if (!Visit(Message))
            return false;
    }
    return true;
}
