// CCrowd: many game clients on two ENet hosts, for load measurements that must not be limited by
// the generator itself. Only sync messages are decoded, and only as far as counting needs: the
// record count, each record's size and the send time its sender wrote into it.
#include "tools/LoadGenerator/Crowd.h"

#include <algorithm>
#include <cstring>

#include "tools/ProtocolClient/ElementMessages.h"
#include "tools/ProtocolClient/Messages.h"

using namespace ProtoClient;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int32_t kPlayerType = 94; // the element type of players on the wire
// Syncs travel unreliably on this channel; admission messages use reliable channel 0.
constexpr uint8_t kSyncChannel = 1;
constexpr size_t kFrameSize = 8;           // magic and message id
constexpr size_t kIdentifierSize = 8;      // type and id at the start of every record
constexpr size_t kSendTimeOffset = 16;     // in a player's record body: after relayed id and position
constexpr int32_t kMaxTrackedId = 1 << 16; // element ids the age dedup follows; beyond, every record counts
constexpr int kJoinsAtOnce = 3;            // below what the server lets one address have half-joined
constexpr size_t kMaxPeers = 255;
constexpr int64_t kClockWrap = int64_t(1) << 24; // the send time travels as a float

// Reads byte by byte, little-endian, so unaligned packet data is fine.
uint16_t ReadU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// Destroys the packet only when sending fails, because ENet owns it once enet_peer_send succeeds.
// False means nothing was queued.
bool SendBytes(ENetPeer* peer, const Bytes& bytes, bool reliable, uint8_t channel)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(peer, channel, packet) == 0)
        return true;
    if (packet)
        enet_packet_destroy(packet);
    return false;
}

// Returns null for zero peers, which Connect accepts for a host no client uses. The peer count is
// capped at kMaxPeers, and a host whose compressor cannot be set is destroyed instead of returned.
ENetHost* OpenHost(const std::string& bindAddress, size_t peers)
{
    if (peers == 0)
        return nullptr;
    ENetAddress address;
    address.port = 0;
    if (enet_address_set_host_ip(&address, bindAddress.c_str()) != 0)
        return nullptr;
    ENetHost* host = enet_host_create(&address, std::min(peers, kMaxPeers), ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT, 0, 0);
    if (host && enet_host_compress_with_range_coder(host) != 0)
    {
        enet_host_destroy(host);
        return nullptr;
    }
    return host;
}
} // namespace

// ---- Ages --------------------------------------------------------------------------------------

void CAgeHistogram::Add(int64_t ageMs)
{
    // One bucket per millisecond of age: negative ages fall into bucket 0, and every age from
    // kBuckets - 1 upward shares the last bucket.
    const size_t bucket = ageMs < 0 ? 0 : std::min<size_t>(static_cast<size_t>(ageMs), kBuckets - 1);
    ++m_Counts[bucket];
    ++m_Total;
}

void CAgeHistogram::AddBucket(size_t bucket, uint64_t count)
{
    // A bucket index out of range folds into the last bucket, as in Add.
    m_Counts[std::min(bucket, kBuckets - 1)] += count;
    m_Total += count;
}

void CAgeHistogram::Merge(const CAgeHistogram& other)
{
    for (size_t i = 0; i < kBuckets; ++i)
        m_Counts[i] += other.m_Counts[i];
    m_Total += other.m_Total;
}

// Returns the first bucket where the running count exceeds fraction × total. For counts {2, 2} and
// fraction 0.5, wanted is 2: bucket 0 reaches 2, which is not above it, and bucket 1 reaches 4, so
// the result is 1. An empty histogram gives 0.
uint32_t CAgeHistogram::Percentile(double fraction) const
{
    const uint64_t wanted = static_cast<uint64_t>(fraction * static_cast<double>(m_Total));
    uint64_t seen = 0;
    for (size_t i = 0; i < kBuckets; ++i)
    {
        seen += m_Counts[i];
        if (seen > wanted)
            return static_cast<uint32_t>(i);
    }
    return 0;
}

void tCrowdCounts::Merge(const tCrowdCounts& other)
{
    m_Sent += other.m_Sent;
    m_Received += other.m_Received;
    m_Bytes += other.m_Bytes;
    m_Ages.Merge(other.m_Ages);
}

// ---- Connecting --------------------------------------------------------------------------------

CCrowd::~CCrowd()
{
    // Either host may be null when it had no clients; destroying a host also ends its peers.
    for (ENetHost* host : {m_pHost, m_pStallHost})
        if (host)
            enet_host_destroy(host);
}

bool CCrowd::Connect(const tConnectOptions& options, const std::string& bindAddress, int count, int stallable,
                     bool join, int timeoutMs)
{
    m_bJoin = join;
    // The first m_Stallable clients go on the stall host and the rest on the main host, so count
    // 10 with stallable 3 gives hosts for 3 and 7 peers.
    m_Stallable = static_cast<size_t>(std::clamp(stallable, 0, count));
    m_pStallHost = OpenHost(bindAddress, m_Stallable);
    m_pHost = OpenHost(bindAddress, static_cast<size_t>(count) - m_Stallable);
    // A host may be missing only when no client would use it.
    if ((m_Stallable > 0 && !m_pStallHost) || (static_cast<size_t>(count) > m_Stallable && !m_pHost))
        return false;
    ENetAddress server;
    if (enet_address_set_host(&server, options.host.c_str()) != 0)
        return false;
    server.port = options.port;
    // Every client restarts from a default state.
    m_Clients.assign(static_cast<size_t>(count), tClient());

    tConnectRequest request;
    request.protocol = options.protocol;
    std::copy(options.version, options.version + 4, request.version);
    request.password = options.password;
    request.game = options.game;
    // One deadline covers connecting and, when join is set, the whole admission of every client.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t next = 0;
    for (;;)
    {
        int inFlight = 0;
        size_t done = 0;
        for (const tClient& client : m_Clients)
        {
            // Finished means joined when join is set, and connected otherwise. A client that
            // dropped before finishing counts as neither finished nor in flight, so the loop can
            // then only end at the deadline.
            const bool finished = join ? client.m_bJoined : client.m_bConnected;
            done += finished ? 1 : 0;
            inFlight += (client.m_pPeer && !finished && !client.m_bGone) ? 1 : 0;
        }
        if (done == m_Clients.size())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // New connections start only while fewer than kJoinsAtOnce are in flight; with 3 in
        // flight, none start until one finishes or drops.
        for (; next < m_Clients.size() && inFlight < kJoinsAtOnce; ++next, ++inFlight)
        {
            ENetHost* host = next < m_Stallable ? m_pStallHost : m_pHost;
            m_Clients[next].m_pPeer = enet_host_connect(host, &server, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT, 0);
            if (!m_Clients[next].m_pPeer)
                return false;
            // Stores the index plus one, so a peer whose data is still null maps to no client in
            // FindClient.
            m_Clients[next].m_pPeer->data = reinterpret_cast<void*>(next + 1);
        }
        for (ENetHost* host : {m_pStallHost, m_pHost})
            Service(host, 1, nullptr);
        for (size_t i = 0; i < m_Clients.size(); ++i)
        {
            tClient& client = m_Clients[i];
            // Each connected client is sent the admission messages once, and m_bAsked records
            // that.
            if (!join || !client.m_bConnected || client.m_bAsked)
                continue;
            // In order on the reliable channel: the server admits, checks and joins in turn.
            request.nickname = options.nickname + std::to_string(i);
            SendBytes(client.m_pPeer, EncodeConnect(request), true, 0);
            SendBytes(client.m_pPeer, EncodeAnticheat({}), true, 0);
            SendBytes(client.m_pPeer, EncodeJoinedGame(), true, 0);
            client.m_bAsked = true;
        }
    }
}

void CCrowd::SetPosition(size_t client, float x, float y)
{
    m_Clients[client].m_Position[0] = x;
    m_Clients[client].m_Position[1] = y;
}

size_t CCrowd::CountDisconnected() const
{
    return static_cast<size_t>(
        std::count_if(m_Clients.begin(), m_Clients.end(), [](const tClient& client) { return client.m_bGone; }));
}

// ---- Running -----------------------------------------------------------------------------------

float CCrowd::Now()
{
    // The monotonic clock is the same in every process of the crowd; modulo 2^24 a float holds
    // every millisecond exactly.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    // 2^24 ms is 16,777,216 ms, so the value starts again from zero about every 4.66 hours.
    return static_cast<float>(ms % kClockWrap);
}

CCrowd::tClient* CCrowd::FindClient(ENetPeer* peer)
{
    const size_t number = reinterpret_cast<size_t>(peer->data); // the client's index plus one
    // Null data, or an index past the list, gives no client.
    return number >= 1 && number <= m_Clients.size() ? &m_Clients[number - 1] : nullptr;
}

void CCrowd::Service(ENetHost* host, int timeoutMs, tCrowdCounts* counts)
{
    if (!host)
        return;
    ENetEvent event;
    // Only the first call waits. check_events then takes events already received, and a zero-wait
    // service picks up any new ones, so one call drains everything pending.
    int result = enet_host_service(host, &event, static_cast<enet_uint32>(timeoutMs));
    while (result > 0)
    {
        Handle(event, counts);
        result = enet_host_check_events(host, &event);
        if (result == 0)
            result = enet_host_service(host, &event, 0);
    }
}

bool CCrowd::IsNewRecord(tClient& client, const uint8_t* record, float sent)
{
    // Tracked per receiving client and per sender id. A record carrying the same send time as the
    // last one seen from that id is not aged again.
    int32_t id;
    std::memcpy(&id, record + sizeof(int32_t), sizeof(id)); // after the element type
    if (id < 0 || id >= kMaxTrackedId)
        return true;
    std::vector<float>& newest = client.m_NewestFrom;
    // New entries are filled with -1, which Now never returns, since it yields 0 through 2^24 - 1.
    if (newest.size() <= static_cast<size_t>(id))
        newest.resize(static_cast<size_t>(id) + 1, -1.0f);
    if (newest[static_cast<size_t>(id)] == sent)
        return false;
    newest[static_cast<size_t>(id)] = sent;
    return true;
}

void CCrowd::Handle(ENetEvent& event, tCrowdCounts* counts)
{
    tClient* client = FindClient(event.peer);
    // Connection state is updated even when counts is null, which is how Connect learns of
    // connects and drops.
    if (event.type == ENET_EVENT_TYPE_CONNECT && client)
        client->m_bConnected = true;
    else if (event.type == ENET_EVENT_TYPE_DISCONNECT && client)
    {
        client->m_bConnected = false;
        client->m_bGone = true;
    }
    if (event.type != ENET_EVENT_TYPE_RECEIVE)
        return;
    const uint8_t* data = event.packet->data;
    const size_t length = event.packet->dataLength;
    uint32_t id = 0;
    // Packets shorter than a frame keep id 0.
    if (length >= kFrameSize)
        std::memcpy(&id, data + 4, sizeof(id)); // little-endian, as the host
    if (counts)
        counts->m_Bytes += length;
    // Records are parsed only when counts is given: a 16-bit record count, then each record as a
    // 16-bit size followed by its bytes.
    if (id == MSG_SYNC && counts && length >= kFrameSize + 2)
    {
        const float now = Now();
        const uint16_t records = ReadU16(data + kFrameSize);
        size_t at = kFrameSize + 2;
        // The loop stops at the count or when fewer than two bytes remain. A record whose size
        // runs past the packet ends the loop without being counted.
        for (uint16_t i = 0; i < records && at + 2 <= length; ++i)
        {
            const size_t size = ReadU16(data + at);
            if (at + 2 + size > length)
                break;
            ++counts->m_Received;
            // Only records of at least 8 + 16 + 4 = 28 bytes reach the send time; smaller ones are
            // counted as received but add no age.
            if (size >= kIdentifierSize + kSendTimeOffset + sizeof(float))
            {
                float sent;
                std::memcpy(&sent, data + at + 2 + kIdentifierSize + kSendTimeOffset, sizeof(sent));
                // Ages wrap with the clock: sent 16777200 and now 5 give -16777195, plus 2^24 is
                // 21, and modulo 2^24 that is 21 ms.
                if (client && IsNewRecord(*client, data + at + 2, sent))
                    counts->m_Ages.Add((static_cast<int64_t>(now - sent) + kClockWrap) % kClockWrap);
            }
            at += 2 + size;
        }
    }
    else if (id == MSG_PLAYER && client && length >= kFrameSize + 4)
        std::memcpy(&client->m_PlayerId, data + kFrameSize, sizeof(int32_t));
    else if (id == MSG_JOIN_COMPLETE && client)
        client->m_bJoined = true;
    // Every received packet is destroyed here, whichever branch ran.
    enet_packet_destroy(event.packet);
}

void CCrowd::SendSyncs(tCrowdCounts& counts)
{
    tPlayerSync sync;
    // The whole round shares one send time in relayed[0]; only the positions differ between
    // clients.
    sync.relayed[0] = Now();
    for (size_t i = 0; i < m_Clients.size(); ++i)
    {
        tClient& client = m_Clients[i];
        // Skips the stallable clients while stalled, clients that are not connected, and clients
        // with a negative player id.
        if ((m_bStalled && i < m_Stallable) || !client.m_bConnected || client.m_PlayerId < 0)
            continue;
        sync.position[0] = client.m_Position[0];
        sync.position[1] = client.m_Position[1];
        const Bytes message = EncodeSync({{kPlayerType, client.m_PlayerId, EncodePlayerSyncBody(sync)}});
        // Sent unreliably on kSyncChannel; m_Sent counts only messages ENet queued.
        if (SendBytes(client.m_pPeer, message, false, kSyncChannel))
            ++counts.m_Sent;
    }
}

tCrowdCounts CCrowd::Run(std::chrono::milliseconds duration, std::chrono::milliseconds interval)
{
    tCrowdCounts counts;
    const Clock::time_point end = Clock::now() + duration;
    for (Clock::time_point due = Clock::now(); Clock::now() < end;)
    {
        if (Clock::now() >= due)
        {
            SendSyncs(counts);
            due += interval;
            // With a 50 ms interval and due at 100, a round ending at 160 leaves due at 150,
            // already past, so the next send moves to 210 instead of two sends at once.
            if (Clock::now() >= due)
                due = Clock::now() + interval; // too far behind to catch up
        }
        // While stalled, the stall host is not serviced at all, so its clients neither read nor
        // acknowledge anything.
        if (!m_bStalled)
            Service(m_pStallHost, 0, &counts);
        Service(m_pHost, 1, &counts); // waits at most a millisecond for datagrams
    }
    return counts;
}
