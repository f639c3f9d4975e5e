// CSyncLoad: a crowd of protocol clients for load measurements. Each client joins (or, against a
// bare relay, only connects), learns its player from the server and sends its player's sync record
// at a fixed interval; the crowd counts the records it sends and the records it receives from the
// others. Single-threaded: the caller's thread services every client.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/ProtocolClient/ProtocolClient.h"

class CSyncLoad
{
public:
    struct tCounts
    {
        uint64_t m_Sent = 0;     // records sent
        uint64_t m_Received = 0; // records received
    };

    // Connects Count clients one after another with the options (each its own nickname), admits
    // and joins them unless bJoin is false. False as soon as one fails.
    bool Connect(const ProtoClient::tConnectOptions& Options, int Count, bool bJoin, int TimeoutMs);
    size_t GetCount() const { return m_Clients.size(); }
    // The player a client syncs; learnt from the server's player message, or set here when no
    // server assigns one (a relay).
    void SetPlayerId(size_t Client, int32_t Id) { m_PlayerIds[Client] = Id; }
    // Services every client for the duration; each client with a player sends one sync record per
    // interval.
    tCounts Run(std::chrono::milliseconds Duration, std::chrono::milliseconds Interval);

private:
    void Receive(size_t Client, tCounts& Counts);

    std::vector<std::unique_ptr<ProtoClient::CProtocolClient>> m_Clients;
    std::vector<int32_t> m_PlayerIds;
};
