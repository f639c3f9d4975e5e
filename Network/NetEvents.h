// CNetEvents: the receiver of a transport's events, and CNetSocket, the view of one raw datagram
// taken out of the game traffic. Events arrive on the main thread inside CNetSystem::Update();
// ReceiveDatagram may also be called on the transport's network thread.
#pragma once

#include <cstddef>
#include <cstdint>

class Packet;

// Lives only for one ReceiveDatagram call; do not keep it or the bytes it hands out.
class CNetSocket
{
public:
    virtual ~CNetSocket() = default;
    // The datagram's bytes and their count.
    virtual const void* GetData(size_t& length) = 0;
    // Sends the packet's bytes as they stand in one datagram back to the sender. Returns the
    // bytes sent, or a negative value on failure.
    virtual int Send(Packet* packet) = 0;
    // The sender's IPv4 address in network byte order; false when the transport cannot tell.
    virtual bool GetSenderIPv4(uint32_t& address)
    {
        (void)address;
        return false;
    }
};

class CNetEvents
{
public:
    virtual ~CNetEvents() = default;

    virtual void DisconnectEvent(void* peer, uint32_t reason) = 0;
    virtual bool ConnectEvent(void* peer) = 0;
    // The bytes are borrowed for the call only.
    virtual void PacketEvent(void* peer, size_t length, const void* data) = 0;
    // A datagram that starts with 0xFF 0xFF. True consumes it; false hands it on to the game
    // transport's parser. May run on the network thread.
    virtual bool ReceiveDatagram(CNetSocket* socket)
    {
        (void)socket;
        return false;
    }
};
