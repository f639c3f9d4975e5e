// Any payload under any message id, from an admitted client, from a client that has not proved its
// files and from a peer without a record, is survived by admission and dispatch; after each input a
// fresh client must still connect, prove its files and join, or the run aborts. In process, on a
// recording transport. Input: byte 0 picks the id, byte 1 the sender, the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Engine/Context.h"
#include "tests/Server/InProcessServer.h"

namespace
{
enum ePeer
{
    PEER_ADMITTED,
    PEER_UNPROVEN,
    PEER_WITHOUT_RECORD,
    PEER_FRESH,
};

constexpr uint8_t kGame = 5; // GTA IV: its session messages are live

std::vector<uint32_t> MessageIds()
{
    std::vector<uint32_t> Ids = {32, 200, 0xFFFFFFFF}; // free ids too
    for (uint32_t Id = 0; Id <= 180; ++Id)
        if (CClientMessageDispatch::FindMessage(Id) != nullptr)
            Ids.push_back(Id);
    return Ids;
}

CInProcessServer& Server()
{
    static FILE* pQuiet = fopen("/dev/null", "w");
    static Tarnwell3D::Context* pContext = []
    {
        auto* pCreated = new Tarnwell3D::Context;
        pCreated->SetConsole(pQuiet);
        return pCreated;
    }();
    static CInProcessServer* pServer = []
    {
        auto* pCreated = new CInProcessServer;
        if (!pCreated->Start("<bindip>127.0.0.1</bindip><game>gta:iv</game><maxplayers>8</maxplayers>"))
            abort();
        return pCreated;
    }();
    (void)pContext;
    return *pServer;
}

// Brings the three senders back to their states: whatever the last input did to them.
void PrepareSenders(CInProcessServer& S)
{
    if (S.Client(PEER_ADMITTED) == nullptr)
        S.Admit(PEER_ADMITTED, "Admitted", kGame);
    if (S.Client(PEER_UNPROVEN) == nullptr)
    {
        S.Connect(PEER_UNPROVEN);
        S.Send(PEER_UNPROVEN, PACKET_CONNECT, CInProcessServer::ConnectRequest("Unproven", kGame));
    }
    S.Connect(PEER_WITHOUT_RECORD); // a record left from the last input departs first
}

void CheckFreshClientJoins(CInProcessServer& S)
{
    S.Disconnect(PEER_WITHOUT_RECORD, 6); // it may have been admitted by the input
    CGTAClient* pFresh = S.Admit(PEER_FRESH, "Fresh", kGame);
    if (pFresh == nullptr || !pFresh->HasPassedAnticheat())
        abort();
    S.Send(PEER_FRESH, PACKET_JOINED_GAME, {});
    if (!pFresh->IsJoined())
        abort();
    S.Disconnect(PEER_FRESH, 6);
    if (S.Client(PEER_FRESH) != nullptr)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static const std::vector<uint32_t> kIds = MessageIds();
    if (Size < 2)
        return 0;
    CInProcessServer& S = Server();
    PrepareSenders(S);
    const uint32_t Id = kIds[pData[0] % kIds.size()];
    const int Sender = pData[1] % 3;
    S.Send(Sender, Id, std::vector<uint8_t>(pData + 2, pData + Size));
    CheckFreshClientJoins(S);
    S.Transport().m_Sent.clear();
    S.Transport().m_Disconnects.clear();
    return 0;
}
