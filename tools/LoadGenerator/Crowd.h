// CCrowd: a light crowd of game clients for load measurements. Every client is one peer of a
// shared ENet host (the first few, which can be told to stall, share a second host), so a crowd of
// a hundred costs one socket read loop, not a hundred. Each client joins (or, against a bare relay,
// only connects), sends its player's sync record at a fixed interval with its send time carried in
// the record, and counts the sync records it receives, their bytes and their age. Single-threaded:
// the caller's thread services both hosts.
#pragma once

#include <chrono>
#include <cstdint>
#include <enet/enet.h>
#include <string>
#include <vector>

#include "tools/ProtocolClient/ProtocolClient.h"

// Record ages in whole milliseconds; the last bucket holds everything older.
class CAgeHistogram
{
public:
    static constexpr size_t kBuckets = 10001;

    CAgeHistogram() : m_Counts(kBuckets, 0) {}
    void Add(int64_t ageMs);
    void AddBucket(size_t bucket, uint64_t count);
    void Merge(const CAgeHistogram& other);
    // The age below which the fraction of the records lies; 0 when there are none.
    uint32_t Percentile(double fraction) const;
    uint64_t GetTotal() const { return m_Total; }
    const std::vector<uint64_t>& GetCounts() const { return m_Counts; }

private:
    std::vector<uint64_t> m_Counts;
    uint64_t m_Total = 0;
};

struct tCrowdCounts
{
    uint64_t m_Sent = 0;     // records sent
    uint64_t m_Received = 0; // records received
    uint64_t m_Bytes = 0;    // bytes of every message received
    CAgeHistogram m_Ages;    // age of each received record at receipt

    void Merge(const tCrowdCounts& other);
};

class CCrowd
{
public:
    CCrowd() = default;
    ~CCrowd();
    CCrowd(const CCrowd&) = delete;
    CCrowd& operator=(const CCrowd&) = delete;

    // Opens the hosts on bindAddress (any port) and connects count clients to the server; with
    // join each is admitted and joined too, a few at a time (the server holds each address to a few
    // connections that are still joining). The first stallable clients share the host that Stall()
    // stops. False when not every client got through within timeoutMs.
    bool Connect(const ProtoClient::tConnectOptions& options, const std::string& bindAddress, int count, int stallable,
                 bool join, int timeoutMs);
    size_t GetCount() const { return m_Clients.size(); }
    // The player a client syncs; learnt from the server, or set here when no server assigns one.
    void SetPlayerId(size_t client, int32_t id) { m_Clients[client].m_PlayerId = id; }
    void SetPosition(size_t client, float x, float y);
    // Services both hosts for the duration; every client with a player sends one record per
    // interval, paced from the previous due time. While stalled, the stallable clients' host is
    // neither read nor written: they acknowledge nothing, as a client that froze.
    tCrowdCounts Run(std::chrono::milliseconds duration, std::chrono::milliseconds interval);
    void SetStalled(bool stalled) { m_bStalled = stalled; }
    // Clients whose connection the server ended.
    size_t CountDisconnected() const;

private:
    struct tClient
    {
        ENetPeer* m_pPeer = nullptr;
        int32_t m_PlayerId = -1;
        bool m_bConnected = false;
        bool m_bAsked = false; // connect, file check and join sent
        bool m_bJoined = false;
        bool m_bGone = false;
        float m_Position[2] = {};
        // Per sender element id, the send time of the newest record this client has counted. The
        // server resends a silent player's last record every pass; it is not new, so it adds no age.
        std::vector<float> m_NewestFrom;
    };

    void Service(ENetHost* host, int timeoutMs, tCrowdCounts* counts);
    void Handle(ENetEvent& event, tCrowdCounts* counts);
    tClient* FindClient(ENetPeer* peer);
    // Whether a received record (from its element type on) carries a send time the client has not
    // counted yet from that element; remembers it.
    static bool IsNewRecord(tClient& client, const uint8_t* record, float sent);
    void SendSyncs(tCrowdCounts& counts);
    // Milliseconds on the clock every record carries.
    static float Now();

    std::vector<tClient> m_Clients;
    ENetHost* m_pHost = nullptr;
    ENetHost* m_pStallHost = nullptr;
    size_t m_Stallable = 0;
    bool m_bJoin = false;
    bool m_bStalled = false;
};
