// Any datagram to the query handler: it is consumed or handed on by its marker alone, and every
// answer starts with the protocol's header and fits one UDP datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Network/NetEvents.h"
#include "Network/Packet.h"
#include "Server/Services/SkylarkGameProtocolHandler.h"

namespace
{
class CFuzzSocket : public CNetSocket
{
public:
    CFuzzSocket(const uint8_t* pData, size_t Length) : m_pData(pData), m_Length(Length) {}
    const void* GetData(size_t& Length) override
    {
        Length = m_Length;
        return m_pData;
    }
    int Send(Packet* pPacket) override
    {
        const uint8_t* pAnswer = static_cast<const uint8_t*>(pPacket->GetData());
        const size_t Length = static_cast<size_t>(pPacket->GetLength());
        // An answer must be at least 8 bytes, no longer than kMaxAnswer, and must begin with the
        // protocol's seven header bytes, or the run aborts.
        if (Length < 8 || Length > CSkylarkGameProtocolHandler::kMaxAnswer ||
            memcmp(pAnswer, "\xFF\xFFSGP\0\x01", 7) != 0)
            abort();
        return static_cast<int>(Length);
    }

private:
    const uint8_t* m_pData;
    size_t m_Length;
};

// Fills the snapshot far past one datagram, with a 300-character name, 300 players and 300 rules
// whose key and value make 300 characters, so the handler has to keep every answer within
// kMaxAnswer.
CSkylarkGameProtocolHandler* MakeHandler()
{
    static CSkylarkGameProtocolHandler Handler;
    tQuerySnapshot Snapshot;
    Snapshot.m_ServerName = std::string(300, 's');
    for (int i = 0; i < 300; ++i)
    {
        Snapshot.m_Players.push_back({static_cast<uint8_t>(i), std::string(i % 40, 'p')});
        Snapshot.m_Rules.push_back({std::string(i, 'k'), std::string(300 - i, 'v')});
    }
    Handler.SetSnapshot(Snapshot);
    return &Handler;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSkylarkGameProtocolHandler* pHandler = MakeHandler();
    // ReceiveDatagram must return true exactly when the first two bytes are 0xFF.
    const bool bMarked = size >= 2 && data[0] == 0xFF && data[1] == 0xFF;
    Packet Answer;
    // Every answer BuildAnswer makes passes through the checking Send.
    if (pHandler->BuildAnswer(data, size, Answer))
    {
        CFuzzSocket Check(data, size);
        Check.Send(&Answer);
    }
    CFuzzSocket Socket(data, size);
    if (pHandler->ReceiveDatagram(&Socket) != bMarked)
        abort();
    return 0;
}
