// A game client as the tests need it: plain ENet with range-coder compression, serviced by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <enet/enet.h>
#include <vector>

// Its own host, one server peer; what arrives is kept in order.
class CTestClient
{
public:
    using Bytes = std::vector<unsigned char>;

    // Creates a host with room for one peer and starts connecting to the port on 127.0.0.1. The
    // connection completes only as Service runs, and Service is what sets m_bConnected.
    CTestClient(uint16_t port, size_t channels)
    {
        m_pHost = enet_host_create(nullptr, 1, channels, 0, 0);
        enet_host_compress_with_range_coder(m_pHost);
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        m_pPeer = enet_host_connect(m_pHost, &address, channels, 0);
    }
    ~CTestClient() { enet_host_destroy(m_pHost); }

    // Handles pending events, waiting at most 1 ms for each, until enet_host_service reports none.
    // Each received packet is copied and then destroyed here, so m_Received holds its own bytes.
    void Service()
    {
        ENetEvent event;
        while (enet_host_service(m_pHost, &event, 1) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                m_bConnected = true;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                m_bConnected = false;
                m_bDisconnected = true;
                m_DisconnectData = event.data;
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                m_Received.push_back(Bytes(event.packet->data, event.packet->data + event.packet->dataLength));
                m_ReceivedFlags.push_back(event.packet->flags);
                enet_packet_destroy(event.packet);
            }
        }
    }
    // Queues the bytes as a new packet on the given channel and flushes at once, so they are sent
    // without waiting for the next Service.
    void Send(const Bytes& bytes, enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE, uint8_t channel = 0)
    {
        enet_peer_send(m_pPeer, channel, enet_packet_create(bytes.data(), bytes.size(), flags));
        enet_host_flush(m_pHost);
    }
    // Asks for an orderly disconnect. The DISCONNECT event, and with it m_bDisconnected, arrives
    // only through later Service calls.
    void Leave()
    {
        enet_peer_disconnect(m_pPeer, 0);
        enet_host_flush(m_pHost);
    }

    ENetHost* m_pHost;
    ENetPeer* m_pPeer;
    bool m_bConnected = false;
    bool m_bDisconnected = false;
    // The data value carried by the last DISCONNECT event.
    uint32_t m_DisconnectData = 0;
    std::vector<Bytes> m_Received;
    std::vector<enet_uint32> m_ReceivedFlags;
};
