// CENetPeerGuard: what one remote party may make the ENet transport hold. It refuses connection
// requests from an address that already has too many connections waiting to be admitted (counted
// from their first datagram, before ENet answers), reads every datagram's commands before ENet
// gathers them and drops a peer that sends a message longer than its channel carries (before
// admission: longer than the connect message), keeps what all peers hold in unfinished messages
// under a total cap datagram by datagram, drops peers that hold too much or whose outgoing queue
// passes the send limit, and tells the sync pass which peers are behind.
// Owned by CENetSystem. Every call except IsBehind() requires the transport's host lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <enet/enet.h>
#include <memory>
#include <unordered_map>
#include <vector>

class CENetPeerGuard
{
public:
    // Connections an address may hold that have not been admitted yet.
    static constexpr size_t kMaxUnadmittedPerAddress = 4;
    // Before admission a peer may only send its connect message (a name, a password and a few
    // numbers); nothing longer is gathered for it, on any channel.
    static constexpr size_t kMaxPreJoinMessageSize = 4 * 1024;
    // After admission, the largest message of each channel (ENetPeerGuard.cpp says where each
    // figure comes from); channels the protocol does not use keep the pre-join size.
    static constexpr uint8_t kGameChannel = 0;
    static constexpr uint8_t kSyncChannel = 1;
    static constexpr uint8_t kRelayChannel = 2;
    static const size_t kGameChannelLimit;
    static const size_t kSyncChannelLimit;
    static const size_t kRelayChannelLimit;
    // What all peers together may hold in messages ENet is still gathering or has not delivered.
    static constexpr size_t kMaxHeldTotal = 64 * 1024 * 1024;
    // A peer that has acknowledged nothing for this long is behind even with nothing queued.
    static constexpr uint32_t kSilentMs = 1000;
    static constexpr size_t kDefaultSendLimit = 8 * 1024 * 1024;

    // The largest message a peer may send on the channel.
    static size_t GetChannelLimit(uint8_t channel, bool admitted);

    // Sizes the per-peer state for the host's peers; admission limits start at the pre-join ones.
    // maxMessageSize is the largest message of any channel (ENet checks it on sends too).
    void Init(ENetHost* host, size_t maxMessageSize, size_t maxWaitingData);
    // Compresses the host's traffic with ENet's range coder, and has ENet show the guard every
    // compressed datagram's commands once it has decompressed them. False when ENet cannot.
    bool CompressWithRangeCoder(ENetHost* host);
    void SetAdmitted(size_t index, bool admitted) { m_Admitted[index] = admitted; }
    void SetSendLimit(size_t bytes) { m_SendLimit = bytes; }
    void SetHeldLimit(size_t bytes) { m_HeldLimit = bytes; }

    // For every datagram before ENet parses it. True when the datagram is refused: a connection
    // request over its address's limit, or a message too long for its channel (its peer is then
    // dropped at the next CheckIncoming). Otherwise sets the host's limits for the datagram's peer
    // so that what it may start keeps the total held by all peers within the cap.
    bool OnDatagram(ENetHost* host);
    // For the commands of a compressed datagram, which OnDatagram could not read. False when they
    // hold a message too long for its channel: ENet then drops the datagram.
    bool OnDecompressed(const uint8_t* commands, size_t length);
    // After each service call: restores the host's limits for sending and appends the peers that
    // sent a message too long for its channel or hold more incoming data than they may, and while
    // all peers together leave too little room for any peer to start one of the largest messages,
    // the largest holders (each with a log line).
    void CheckIncoming(ENetHost* host, std::vector<ENetPeer*>& drops);
    // After the host was flushed: appends the peers whose outgoing data passes the send limit and
    // records which peers are behind.
    void CheckOutgoing(ENetHost* host, std::vector<ENetPeer*>& drops);
    // Whether the peer with the index was behind at the last flush. Any thread.
    bool IsBehind(size_t index) const;

private:
    // A connection request: refused when its address has too many connections waiting already.
    bool RefuseConnectRequest(ENetHost* host);
    // Whether every message the commands start or continue fits its channel for the datagram's
    // peer; if not, the peer is listed for dropping, with a throttled log line.
    bool AcceptMessages(const uint8_t* commands, size_t length);
    // Adds what the last datagram's peer started to the running total.
    void SettleHeld();
    // Drops the largest holders until one more of the largest messages fits under the cap.
    void MakeRoom(ENetHost* host, size_t& total, std::vector<ENetPeer*>& drops);
    // One throttled warning per address every kLogIntervalMs, with the count of refusals since.
    bool ShouldLog(uint32_t address, uint32_t now, uint32_t& refusedSince);
    // Bytes waiting to go to the peer: unacknowledged reliable data plus the unsent queue, counted
    // no further than just past the limit.
    size_t OutgoingBytes(ENetPeer* peer) const;

    static constexpr uint32_t kLogIntervalMs = 10000;
    static constexpr size_t kMaxLoggedAddresses = 1024;

    struct tLogState
    {
        uint32_t lastLog;
        uint32_t refused;
    };

    std::vector<bool> m_Admitted;
    std::unique_ptr<std::atomic<bool>[]> m_Behind;
    ENetPeer* m_pPeers = nullptr; // the host's
    size_t m_PeerCount = 0;
    size_t m_MaxMessageSize = 0;
    size_t m_MaxWaitingData = 0;
    size_t m_SendLimit = kDefaultSendLimit;
    size_t m_HeldLimit = kMaxHeldTotal;
    // What all peers held at the last CheckIncoming plus what datagrams have added since.
    size_t m_Held = 0;
    ENetPeer* m_pDatagramPeer = nullptr; // the peer of the datagram being parsed, if ENet takes it
    size_t m_DatagramPeerHeld = 0;       // what that peer held before the datagram
    std::vector<ENetPeer*> m_Oversized;  // sent a message too long for its channel
    std::unordered_map<uint32_t, tLogState> m_Logged;
};
