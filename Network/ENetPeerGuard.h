// CENetPeerGuard: what one remote party may make the ENet transport hold. It refuses connection
// requests from an address that already has too many connections waiting to be admitted (counted
// from their first datagram, before ENet answers), limits the size of messages a peer may have
// ENet gather before and after admission, drops peers that hold too much in incomplete messages or
// whose outgoing queue passes the send limit, and tells the sync pass which peers are behind.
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
    // numbers); nothing longer is gathered for it.
    static constexpr size_t kMaxPreJoinMessageSize = 4 * 1024;
    // What all peers together may hold in messages ENet is still gathering or has not delivered.
    static constexpr size_t kMaxHeldTotal = 64 * 1024 * 1024;
    // A peer that has acknowledged nothing for this long is behind even with nothing queued.
    static constexpr uint32_t kSilentMs = 1000;
    static constexpr size_t kDefaultSendLimit = 8 * 1024 * 1024;

    // Sizes the per-peer state for the host's peers; admission limits start at the pre-join ones.
    void Init(ENetHost* host, size_t maxMessageSize, size_t maxWaitingData);
    void SetAdmitted(size_t index, bool admitted) { m_Admitted[index] = admitted; }
    void SetSendLimit(size_t bytes) { m_SendLimit = bytes; }
    void SetHeldLimit(size_t bytes) { m_HeldLimit = bytes; }

    // For every datagram before ENet parses it. True when the datagram is refused (a connection
    // request over its address's limit); otherwise sets the host's message limits for the peer the
    // datagram is addressed to.
    bool OnDatagram(ENetHost* host);
    // After each service call: restores the host's limits for sending and appends the peers that
    // hold more incoming data than they may (each with a log line).
    void CheckIncoming(ENetHost* host, std::vector<ENetPeer*>& drops);
    // After the host was flushed: appends the peers whose outgoing data passes the send limit and
    // records which peers are behind.
    void CheckOutgoing(ENetHost* host, std::vector<ENetPeer*>& drops);
    // Whether the peer with the index was behind at the last flush. Any thread.
    bool IsBehind(size_t index) const;

private:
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
    size_t m_PeerCount = 0;
    size_t m_MaxMessageSize = 0;
    size_t m_MaxWaitingData = 0;
    size_t m_SendLimit = kDefaultSendLimit;
    size_t m_HeldLimit = kMaxHeldTotal;
    std::unordered_map<uint32_t, tLogState> m_Logged;
};
