// CRecorder: a transport event receiver for tests that keeps everything it is told, in order, and
// can answer or consume server-query datagrams.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "Network/NetEvents.h"
#include "Network/NetSystem.h"
#include "Network/Packet.h"

class CRecorder : public CNetEvents
{
public:
    using Bytes = std::vector<unsigned char>;

    void DisconnectEvent(void* peer, uint32_t reason) override { m_Disconnects.push_back({peer, reason}); }
    bool ConnectEvent(void* peer) override
    {
        m_Connects.push_back(peer);
        return true;
    }
    // Copies the bytes into the record along with the peer handle, in arrival order.
    void PacketEvent(void* peer, size_t length, const void* data) override
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        m_Packets.push_back({peer, Bytes(bytes, bytes + length)});
    }
    // Records the datagram, then sends a four-byte "pong" through the same socket when m_bAnswer
    // is set, then runs m_OnDatagram. It returns m_bConsume, so a test chooses whether the
    // datagram counts as consumed.
    bool ReceiveDatagram(CNetSocket* socket) override
    {
        size_t length;
        const unsigned char* data = static_cast<const unsigned char*>(socket->GetData(length));
        m_Datagrams.push_back(Bytes(data, data + length));
        if (m_bAnswer)
        {
            Packet answer;
            answer.Write("pong", 4);
            socket->Send(&answer);
        }
        if (m_OnDatagram)
            m_OnDatagram();
        return m_bConsume;
    }

    // By default every datagram is consumed and none is answered; a test changes these fields
    // before traffic arrives.
    bool m_bConsume = true;
    bool m_bAnswer = false;
    std::function<void()> m_OnDatagram; // runs after each datagram is recorded
    std::vector<void*> m_Connects;
    std::vector<std::pair<void*, uint32_t>> m_Disconnects;
    std::vector<std::pair<void*, Bytes>> m_Packets;
    std::vector<Bytes> m_Datagrams;
};
