// Test helper: a game server on a recording transport (no sockets), fed transport events and client
// messages directly, for tests and fuzzing of admission and dispatch. Peers are the addresses of the
// helper's own peer bytes. Needs a live engine Context; one at a time, on the caller's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Multiplayer/GTAClient.h"
#include "Network/PacketIds.h"
#include "Server/ServerComposition.h"
#include "Server/App/ServerConfiguration.h"
#include "tests/Network/FakeNetSystem.h"

class CInProcessServer
{
public:
    static constexpr int kPeerCount = 300;

    CInProcessServer() : m_pServer(ComposeServer(Tarnwell3D::Context::Get(), m_pTransport)) {}

    // Parses "<server>" + Body + "</server>" and starts the server (console client included).
    bool Start(const std::string& Body)
    {
        // No HTTP listener: many of these servers run at once and would compete for its port.
        const std::string Text = "<server><httpserver>false</httpserver>" + Body + "</server>";
        Tarnwell3D::Strong<Tarnwell3D::Stream> pStream =
            Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(Text.data(), Text.size()));
        std::unique_ptr<Tarnwell3D::CElementChunk> pRoot(Tarnwell3D::CElementChunk::Load(pStream.Get()));
        m_pServer->GetBanList().SetFilePath(""); // parallel test processes share the executable's folder
        return pRoot != nullptr && m_pServer->ParseConfig(CServerConfiguration(pRoot.get())) &&
               m_pServer->StartServer();
    }

    void* Peer(int Number) { return &m_Peers[Number]; }
    // The transport reports a new connection on the peer.
    void Connect(int Number)
    {
        m_pTransport->Connect(Peer(Number));
        m_pServer->GetNetwork().ConnectEvent(Peer(Number));
    }
    void Disconnect(int Number, uint32_t Reason)
    {
        m_pTransport->Drop(Peer(Number));
        m_pServer->GetNetwork().DisconnectEvent(Peer(Number), Reason);
    }
    // One framed message from the peer.
    void Send(int Number, uint32_t Id, const std::vector<uint8_t>& Payload)
    {
        std::vector<uint8_t> Bytes = {
            0x02, 0x34, 0x52, 0x54, uint8_t(Id), uint8_t(Id >> 8), uint8_t(Id >> 16), uint8_t(Id >> 24)};
        Bytes.insert(Bytes.end(), Payload.begin(), Payload.end());
        m_pServer->GetNetwork().PacketEvent(Peer(Number), Bytes.size(), Bytes.data());
    }
    // A well-formed connection request for the nickname and game, version 1.0.0.0, no password.
    static std::vector<uint8_t> ConnectRequest(const std::string& Nickname, uint8_t Game)
    {
        std::vector<uint8_t> Bytes = {29, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        Bytes.push_back(uint8_t(Nickname.size()));
        Bytes.push_back(uint8_t(Nickname.size() >> 8));
        Bytes.insert(Bytes.end(), Nickname.begin(), Nickname.end());
        Bytes.push_back(Game);
        return Bytes;
    }
    // Connects the peer, admits it under the nickname and passes its (empty) file check.
    CGTAClient* Admit(int Number, const std::string& Nickname, uint8_t Game)
    {
        Connect(Number);
        Send(Number, PACKET_CONNECT, ConnectRequest(Nickname, Game));
        Send(Number, PACKET_ANTICHEAT, {0, 0, 0, 0});
        return Client(Number);
    }
    CGTAClient* Client(int Number)
    {
        return static_cast<CGTAClient*>(m_pServer->GetMachines().GetMachineFromPeer(Peer(Number)));
    }

    CGTAServer& Server() { return *m_pServer; }
    CFakeNetSystem& Transport() { return *m_pTransport; }

private:
    CFakeNetSystem* m_pTransport = new CFakeNetSystem; // owned by the server
    std::unique_ptr<CGTAServer> m_pServer;
    char m_Peers[kPeerCount] = {};
};
