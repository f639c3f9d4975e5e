/*
 * Drives a crowd of protocol clients for load tests: Connect builds the clients one at a time, and
 * Run alternates timed sends with pumping every client and draining its queue. m_Clients and
 * m_PlayerIds grow together, so a client's index is also its player slot. A slot stays -1 until
 * the server's player message or SetPlayerId fills it, and only clients with a player send.
 */
#include "tools/LoadGenerator/SyncLoad.h"

#include <cstring>
#include <string>
#include <thread>

#include "tools/ProtocolClient/ElementMessages.h"

using namespace ProtoClient;

namespace
{
constexpr int32_t kPlayerType = 94; // the element type of players on the wire
constexpr uint8_t kSyncChannel = 1;
} // namespace

bool CSyncLoad::Connect(const tConnectOptions& Options, int Count, bool bJoin, int TimeoutMs)
{
    for (int Number = 0; Number < Count; ++Number)
    {
        tConnectOptions Mine = Options;
        Mine.nickname = Options.nickname + std::to_string(Number);
        m_Clients.emplace_back(new CProtocolClient);
        m_PlayerIds.push_back(-1);
        CProtocolClient& Client = *m_Clients.back();
        if (!Client.Connect(Mine, TimeoutMs) || (bJoin && (!Client.Admit({}, TimeoutMs) || !Client.Join(TimeoutMs))))
            return false;
        for (auto& pEarlier : m_Clients) // keeps every connection acknowledged while the crowd grows
            pEarlier->Pump(0);
    }
    return true;
}

CSyncLoad::tCounts CSyncLoad::Run(std::chrono::milliseconds Duration, std::chrono::milliseconds Interval)
{
    using Clock = std::chrono::steady_clock;
    tCounts Counts;
    tPlayerSync Sync;
    const Clock::time_point End = Clock::now() + Duration;
    for (Clock::time_point NextSend = Clock::now(); Clock::now() < End;)
    {
        if (Clock::now() >= NextSend)
        {
            // Pacing from the previous due time rather than from now lets a late pass catch up:
            // with a 30 ms interval and a 70 ms stall, the next loops send twice back to back.
            NextSend += Interval;
            Sync.heading += 0.01f; // a changing record, as a moving player sends
            // Encoded once per tick and shared by every client; only the element id differs
            // between their records.
            const Bytes Body = EncodePlayerSyncBody(Sync);
            for (size_t Client = 0; Client < m_Clients.size(); ++Client)
                if (m_PlayerIds[Client] >= 0 &&
                    m_Clients[Client]->Send(EncodeSync({{kPlayerType, m_PlayerIds[Client], Body}}), kSyncChannel))
                    ++Counts.m_Sent;
        }
        for (size_t Client = 0; Client < m_Clients.size(); ++Client)
        {
            m_Clients[Client]->Pump(0);
            Receive(Client, Counts);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Counts;
}

void CSyncLoad::Receive(size_t Client, tCounts& Counts)
{
    std::deque<tMessage>& Queue = m_Clients[Client]->GetQueue();
    std::vector<tElementRecord> Records;
    for (const tMessage& Message : Queue)
    {
        // DecodeRecords clears Records first, so each sync message adds only its own record count;
        // a message that fails to decode adds nothing.
        if (Message.id == MSG_SYNC && DecodeRecords(Message.payload, Records))
            Counts.m_Received += Records.size();
        else if (Message.id == MSG_PLAYER && Message.payload.size() >= 4)
            std::memcpy(&m_PlayerIds[Client], Message.payload.data(), 4); // little-endian, as the host
    }
    // Clearing after the loop keeps a message from being counted again after the next pump.
    Queue.clear();
}
