// CSkylarkGameProtocolHandler: request parsing and answer layout.
#include "Server/Services/SkylarkGameProtocolHandler.h"

#include <arpa/inet.h>
#include <cstring>

#include "Engine/Context.h"
#include "Engine/OS.h"
#include "Network/NetEvents.h"
#include "Network/Packet.h"

using namespace Tarnwell3D;

namespace
{
// The fixed prefix that every request must begin with and every answer repeats. The byte after it
// is the request type in a request and the answer marker in an answer.
const uint8_t kHeader[] = {0xFF, 0xFF, 'S', 'G', 'P', 0, 1};
// 7 prefix bytes + 1 type byte = 8, so the type sits at offset 7 and a request's optional bytes
// start at offset 8.
constexpr size_t kHeaderSize = sizeof(kHeader) + 1; // with the request or answer type
constexpr uint8_t kInformationRequest = 1;
// Capped at 254 so that the length byte, which counts the terminator too, reaches at most 254 + 1
// = 255.
constexpr size_t kMaxQueryText = 254;

// Bits of the request's flags byte. Each set bit asks for one section, and the answer writes them
// in the order info, empty, players, rules.
enum : uint8_t
{
    SECTION_INFO = 0x01,
    SECTION_PLAYERS = 0x02,
    SECTION_EMPTY = 0x04,
    SECTION_RULES = 0x08,
};

// Reads the request's optional bytes in order; a missing one ends the parse.
class CRequestReader
{
public:
    CRequestReader(const uint8_t* pData, size_t Length) : m_pData(pData), m_Length(Length) {}
    // Past the end it returns false and leaves Value untouched, so the caller's zero initialisers
    // stand.
    bool Read(uint8_t& Value)
    {
        if (m_Position >= m_Length)
            return false;
        Value = m_pData[m_Position++];
        return true;
    }

private:
    const uint8_t* m_pData;
    size_t m_Length;
    // Starts after the prefix and the type byte, which BuildAnswer has already checked.
    size_t m_Position = kHeaderSize;
};

// Bytes that WriteQueryString will emit: a length byte, at most 254 text bytes and a zero. For
// example, "abc" gives 3 + 2 = 5.
size_t QueryStringSize(const std::string& Text)
{
    return std::min(Text.size(), kMaxQueryText) + 2;
}

void WriteQueryString(Packet& Answer, const std::string& Text)
{
    const size_t Length = std::min(Text.size(), kMaxQueryText);
    // The length byte counts the terminator, so "abc" is written as 4, 'a', 'b', 'c', 0.
    Answer.Write<uint8_t>(static_cast<uint8_t>(Length + 1));
    Answer.Write(Text.data(), Length);
    Answer.Write<uint8_t>(0);
}

std::string CutText(const std::string& Text)
{
    return Text.substr(0, CSkylarkGameProtocolHandler::kMaxText);
}

void WriteInfo(Packet& Answer, const tQuerySnapshot& Snapshot, uint8_t Mask)
{
    // Bit 7 is dropped, so the echoed mask names only the fields below. Fields follow in bit
    // order, and a client reads them by that mask.
    Mask &= 0x7F;
    Answer.Write<uint8_t>(Mask);
    if (Mask & 0x01)
        WriteQueryString(Answer, Snapshot.m_Title);
    if (Mask & 0x02)
        Answer.Write<uint8_t>(Snapshot.m_bPassword ? 5 : 4);
    if (Mask & 0x04)
        WriteQueryString(Answer, Snapshot.m_ServerName);
    if (Mask & 0x08)
        WriteQueryString(Answer, Snapshot.m_GameMode);
    if (Mask & 0x10)
        WriteQueryString(Answer, Snapshot.m_MapName);
    if (Mask & 0x20)
        Answer.Write<uint8_t>(Snapshot.m_PlayerCount);
    if (Mask & 0x40)
        Answer.Write<uint8_t>(Snapshot.m_MaxPlayers);
}

// How many of the entries fit in the rest of the datagram after their count byte (at most 255).
template <typename T, typename SizeOf>
size_t CountFitting(const std::vector<T>& Entries, size_t Used, size_t Reserved, SizeOf EntrySize)
{
    // Total starts with the bytes already written, the count byte and the Reserved bytes that
    // follow it. For example, Used 20 and Reserved 1 give 22.
    size_t Count = 0;
    size_t Total = Used + 1 + Reserved;
    for (const T& Entry : Entries)
    {
        // Each entry is added before the test, so the first entry that would push Total past
        // kMaxAnswer is left out. The loop also stops at the 256th entry, because the count must
        // fit a byte.
        Total += EntrySize(Entry);
        if (Count == 255 || Total > CSkylarkGameProtocolHandler::kMaxAnswer)
            break;
        ++Count;
    }
    return Count;
}

void WritePlayers(Packet& Answer, const tQuerySnapshot& Snapshot, uint8_t Mask)
{
    // Only bit 0 (index) and bit 1 (name) are kept, and the lambda sizes each entry by those two
    // bits.
    Mask &= 0x03;
    // Reserved is 1 for the mask byte written after the count.
    const size_t Count =
        CountFitting(Snapshot.m_Players, static_cast<size_t>(Answer.GetLength()), 1,
                     [Mask](const tQuerySnapshot::tPlayer& Player)
                     { return ((Mask & 1) ? 1 : 0) + ((Mask & 2) ? QueryStringSize(Player.m_Name) : 0); });
    Answer.Write<uint8_t>(static_cast<uint8_t>(Count));
    // The mask byte is written only when at least one player follows.
    if (Count == 0)
        return;
    Answer.Write<uint8_t>(Mask);
    for (size_t i = 0; i < Count; ++i)
    {
        if (Mask & 1)
            Answer.Write<uint8_t>(Snapshot.m_Players[i].m_Index);
        if (Mask & 2)
            WriteQueryString(Answer, Snapshot.m_Players[i].m_Name);
    }
}

void WriteRules(Packet& Answer, const tQuerySnapshot& Snapshot)
{
    // No mask byte follows the count here, so Reserved is 0. Each rule costs both strings: name
    // "mode" and value "tdm" cost 6 + 5 = 11.
    const size_t Count = CountFitting(Snapshot.m_Rules, static_cast<size_t>(Answer.GetLength()), 0,
                                      [](const tQuerySnapshot::tRule& Rule)
                                      { return QueryStringSize(Rule.m_Name) + QueryStringSize(Rule.m_Value); });
    Answer.Write<uint8_t>(static_cast<uint8_t>(Count));
    for (size_t i = 0; i < Count; ++i)
    {
        WriteQueryString(Answer, Snapshot.m_Rules[i].m_Name);
        WriteQueryString(Answer, Snapshot.m_Rules[i].m_Value);
    }
}
} // namespace

void CSkylarkGameProtocolHandler::SetSnapshot(tQuerySnapshot Snapshot)
{
    // Cutting is done on the parameter before the lock is taken, so the mutex is held only for the
    // move.
    for (std::string* pText : {&Snapshot.m_Title, &Snapshot.m_ServerName, &Snapshot.m_GameMode, &Snapshot.m_MapName})
        *pText = CutText(*pText);
    // Lists are trimmed to 256 here. CountFitting later limits what is sent to 255 entries and to
    // the datagram size.
    if (Snapshot.m_Players.size() > kMaxEntries)
        Snapshot.m_Players.resize(kMaxEntries);
    if (Snapshot.m_Rules.size() > kMaxEntries)
        Snapshot.m_Rules.resize(kMaxEntries);
    for (tQuerySnapshot::tPlayer& Player : Snapshot.m_Players)
        Player.m_Name = CutText(Player.m_Name);
    for (tQuerySnapshot::tRule& Rule : Snapshot.m_Rules)
    {
        Rule.m_Name = CutText(Rule.m_Name);
        Rule.m_Value = CutText(Rule.m_Value);
    }
    std::lock_guard<std::mutex> Guard(m_Mutex);
    m_Snapshot = std::move(Snapshot);
}

bool CSkylarkGameProtocolHandler::BuildAnswer(const uint8_t* pRequest, size_t Length, Packet& Answer)
{
    // A request shorter than 8 bytes, or with another prefix, gets no answer.
    if (Length < kHeaderSize || memcmp(pRequest, kHeader, sizeof(kHeader)) != 0)
        return false;
    Answer.Write(kHeader, sizeof(kHeader));
    // Any other request type is answered with the prefix and the 0x80 marker only.
    if (pRequest[kHeaderSize - 1] != kInformationRequest)
    {
        Answer.Write<uint8_t>(0x80);
        return true;
    }
    CRequestReader Reader(pRequest, Length);
    uint8_t Flags = 0, InfoMask = 0, Reserved = 0, PlayerMask = 0;
    // Optional bytes are read in a fixed order: info mask, the empty section's byte, player mask,
    // and one more byte when player-mask bit 0x40 is set. A flag whose byte is missing makes the
    // request malformed. For example, flags 0x03 in a 9-byte request fail at the info mask.
    if (!Reader.Read(Flags) || ((Flags & SECTION_INFO) && !Reader.Read(InfoMask)) ||
        ((Flags & SECTION_EMPTY) && !Reader.Read(Reserved)) ||
        ((Flags & SECTION_PLAYERS) && !Reader.Read(PlayerMask)) || ((PlayerMask & 0x40) && !Reader.Read(Reserved)))
        return false;

    // The lock is held for the whole answer, so every section comes from one snapshot.
    std::lock_guard<std::mutex> Guard(m_Mutex);
    Answer.Write<uint8_t>(0x81);
    Answer.Write<uint8_t>(m_Snapshot.m_GameId);
    // Only the four section bits are echoed back.
    Answer.Write<uint8_t>(Flags & 0x0F);
    if (Flags & SECTION_INFO)
        WriteInfo(Answer, m_Snapshot, InfoMask);
    if (Flags & SECTION_EMPTY)
        Answer.Write<uint8_t>(0);
    if (Flags & SECTION_PLAYERS)
        WritePlayers(Answer, m_Snapshot, PlayerMask);
    if (Flags & SECTION_RULES)
        WriteRules(Answer, m_Snapshot);
    return true;
}

bool CSkylarkGameProtocolHandler::ReceiveDatagram(CNetSocket* pSocket)
{
    size_t Length = 0;
    const uint8_t* pData = static_cast<const uint8_t*>(pSocket->GetData(Length));
    // The length is checked before the two marker bytes are read. Anything else goes back to the
    // transport as game traffic.
    if (pData == nullptr || Length < 2 || pData[0] != 0xFF || pData[1] != 0xFF)
        return false;
    uint32_t Sender = 0;
    pSocket->GetSenderIPv4(Sender);
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        // The limiter shares the snapshot's mutex. It is consulted before parsing, so malformed
        // requests also count against the sender.
        if (!m_Limiter.Allow(Sender, OS::GetTicks()))
            return true; // neither answered nor logged: a flood must not fill the log either
    }
    Packet Answer;
    if (!BuildAnswer(pData, Length, Answer))
    {
        char szSender[INET_ADDRSTRLEN] = "?";
        // The address is rendered from Sender's bytes as they lie in memory.
        inet_ntop(AF_INET, &Sender, szSender, sizeof(szSender));
        Context::LogWarn("Query: ignored a malformed request of %zu bytes from %s", Length, szSender);
        return true;
    }
    // Only a request that BuildAnswer accepted reaches the send.
    pSocket->Send(&Answer);
    return true;
}
