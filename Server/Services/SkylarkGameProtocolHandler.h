// CSkylarkGameProtocolHandler: answers server-browser queries (datagrams beginning 0xFF 0xFF on the
// game port) from a snapshot of the server that the main loop replaces once per pass, so a query
// never touches live game state or the server lock. ReceiveDatagram may run on the network thread;
// SetSnapshot runs on the main thread; both take the handler's mutex.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Server/Services/QueryRateLimiter.h"

class CNetSocket;
class Packet;

struct tQuerySnapshot
{
    struct tPlayer
    {
        uint8_t m_Index;
        std::string m_Name;
    };
    struct tRule
    {
        std::string m_Name;
        std::string m_Value;
    };

    uint8_t m_GameId = 0;
    std::string m_Title;
    bool m_bPassword = false;
    std::string m_ServerName;
    std::string m_GameMode;
    std::string m_MapName;
    uint8_t m_PlayerCount = 0;
    uint8_t m_MaxPlayers = 0;
    std::vector<tPlayer> m_Players; // at most kMaxEntries
    std::vector<tRule> m_Rules;     // at most kMaxEntries
};

class CSkylarkGameProtocolHandler
{
public:
    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxText = 255;
    // The largest UDP payload: entries that would not fit are left out and not counted.
    static constexpr size_t kMaxAnswer = 65507;

    // Replaces the snapshot; texts are cut to kMaxText bytes and lists to kMaxEntries.
    void SetSnapshot(tQuerySnapshot Snapshot);

    // False when the datagram is not a query (the transport then parses it as game traffic); true
    // when consumed, answered or not. Answers go back through the socket, rate-limited per sender.
    bool ReceiveDatagram(CNetSocket* pSocket);

    // The answer to Request (marker included), without the rate limit; false when it gets none.
    bool BuildAnswer(const uint8_t* pRequest, size_t Length, Packet& Answer);

private:
    std::mutex m_Mutex;
    tQuerySnapshot m_Snapshot;
    CQueryRateLimiter m_Limiter;
};
