// A transport that records what is asked of it instead of touching a socket, for tests of the
// layers above the transport. Peers are any non-null pointers the test chooses; a peer counts as
// connected once the test calls Connect on it.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Network/IPAddress.h"
#include "Network/NetEvents.h"
#include "Network/NetSystem.h"
#include "Network/Packet.h"

class CFakeNetSystem : public CNetSystem
{
public:
    struct tSent
    {
        void* peer; // null for a broadcast
        std::vector<unsigned char> bytes;
        ePacketPriority priority;
        ePacketFlags flags;
        uint8_t channel;

        uint32_t Id() const
        {
            uint32_t id = 0;
            if (bytes.size() >= 8)
                memcpy(&id, bytes.data() + 4, 4);
            return id;
        }
    };

    void Connect(void* peer) { m_Connected.insert(peer); }
    void Drop(void* peer) { m_Connected.erase(peer); }

    void Disconnect(void* peer, uint32_t reason) override { m_Disconnects.push_back({peer, reason}); }
    void Update() override { ++m_Updates; }
    bool SendPacket(void* peer, Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel) override
    {
        const bool broadcast = (flags & PACKETFLAG_BROADCAST) != 0;
        if (!broadcast && !m_Connected.count(peer))
            return false;
        const unsigned char* data = packet->GetData();
        m_Sent.push_back({broadcast ? nullptr : peer, std::vector<unsigned char>(data, data + packet->GetLength()),
                          priority, flags, channel});
        return true;
    }
    bool GetIPAddress(void* peer, CIPAddress& out) override
    {
        if (!peer)
            return false;
        const auto Found = m_Addresses.find(peer);
        out = CIPAddress::FromIPv4(Found != m_Addresses.end() ? Found->second : 0x04030201, 5000); // 1.2.3.4
        return true;
    }
    uint32_t GetLastPing(void* peer) override { return peer ? 42 : 0xFFFFFFFF; }
    void SetPeerData(void* peer, void* data) override { m_PeerData[peer] = data; }
    void* GetPeerData(void* peer) override
    {
        auto found = m_PeerData.find(peer);
        return found == m_PeerData.end() ? nullptr : found->second;
    }
    bool InitAsServer(uint16_t, const char*, bool, size_t) override { return true; }
    void SetEventReceiver(CNetEvents* receiver) override { m_pReceiver = receiver; }
    void StopNetworkThread() override {}
    bool IsPeerBehind(void* peer) override { return m_Behind.count(peer) > 0; }

    CNetEvents* m_pReceiver = nullptr;
    std::set<void*> m_Behind; // peers the transport reports behind
    int m_Updates = 0;
    std::set<void*> m_Connected;
    std::map<void*, void*> m_PeerData;
    std::vector<tSent> m_Sent;
    std::vector<std::pair<void*, uint32_t>> m_Disconnects;
    std::map<void*, uint32_t> m_Addresses; // IPv4 in network order, for peers not at 1.2.3.4
};
