// CPacketRouter: the server's packet router. It owns the transport (through the shim), checks and
// strips each game message's header and hands connects, departures, game messages and query
// datagrams to its sink, the server. The server has one as a member; main thread only, except
// ReceiveDatagram, which may run on the transport's network thread.
#pragma once

#include <cstdint>

#include "Network/NetCompatibilityShim.h"

// What the router hands on. Each call has the meaning of the shim's virtual of the same name.
class IPacketSink
{
public:
    virtual ~IPacketSink() = default;
    virtual bool OnPlayerConnect(void* pPeer) = 0;
    virtual void OnPlayerDisconnect(void* pPeer, uint32_t Reason) = 0;
    virtual void ProcessPacket(const tPeerInfo& Peer, uint32_t Id, Tarnwell3D::Stream* pPayload) = 0;
    virtual bool ReceiveDatagram(CNetSocket* pSocket) = 0;
};

class CPacketRouter final : public CNetCompatibilityShim
{
public:
    // The sink is borrowed and outlives the router. The first form builds the ENet transport; the
    // second takes ownership of the given one (tests pass a fake).
    explicit CPacketRouter(IPacketSink& Sink) : m_Sink(Sink) {}
    CPacketRouter(IPacketSink& Sink, CNetSystem* pTransport) : CNetCompatibilityShim(pTransport), m_Sink(Sink) {}
    ~CPacketRouter() override { StopNetwork(); }

    bool OnPlayerConnect(void* pPeer) override { return m_Sink.OnPlayerConnect(pPeer); }
    void OnPlayerDisconnect(void* pPeer, uint32_t Reason) override { m_Sink.OnPlayerDisconnect(pPeer, Reason); }
    void ProcessPacket(const tPeerInfo& Peer, uint32_t Id, Tarnwell3D::Stream* pPayload) override
    {
        m_Sink.ProcessPacket(Peer, Id, pPayload);
    }
    bool ReceiveDatagram(CNetSocket* pSocket) override { return m_Sink.ReceiveDatagram(pSocket); }

private:
    IPacketSink& m_Sink;
};
