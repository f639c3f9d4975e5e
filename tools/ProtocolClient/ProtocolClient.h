// CProtocolClient: a game client for tests and the command line. It connects to a server over
// ENet (range-coder compression, 255 channels), speaks the admission sequence with its own
// message codec and keeps every received message in arrival order until taken. Single-threaded:
// nothing happens between calls; Pump and the Wait calls service the connection.
#pragma once

#include <cstdint>
#include <deque>
#include <enet/enet.h>
#include <functional>
#include <string>
#include <vector>

#include "tools/ProtocolClient/Messages.h"

namespace ProtoClient
{
struct tMessage
{
    uint32_t id;
    Bytes payload;
};

struct tConnectOptions
{
    std::string host = "127.0.0.1";
    uint16_t port = 22000;
    std::string nickname;
    uint8_t game = 0;
    std::string password;
    uint32_t protocol = kProtocolVersion;
    uint32_t version[4] = {1, 0, 0, 0};
};

class CProtocolClient
{
public:
    CProtocolClient();
    // Leaves without notice if still connected.
    ~CProtocolClient();
    CProtocolClient(const CProtocolClient&) = delete;
    CProtocolClient& operator=(const CProtocolClient&) = delete;

    // Opens the transport connection and sends PACKET_CONNECT. False when the host does not
    // resolve or the transport connection is not made within timeoutMs.
    bool Connect(const tConnectOptions& options, int timeoutMs = 2000);
    // Services the connection for up to timeoutMs (at least one pass), queueing what arrives.
    void Pump(int timeoutMs);
    // Takes the first queued message with this id, pumping until it comes. False on timeout or
    // when the server disconnects us first.
    bool WaitFor(uint32_t id, tMessage* out, int timeoutMs = 2000);
    // Answers the file check with the given digests (four words each, in the server's order;
    // empty answers with count 0), then waits for the acceptance. False on timeout.
    bool Admit(const std::vector<std::vector<uint32_t>>& digests = {}, int timeoutMs = 2000);
    // Sends PACKET_JOINED_GAME and waits for PACKET_JOIN_COMPLETE.
    bool Join(int timeoutMs = 2000);

    bool SendChat(const std::string& text) { return Send(EncodeChat(text)); }
    bool SendCommand(const std::string& name, const std::string& parameters)
    {
        return Send(EncodeCommand(name, parameters));
    }
    // Sends any bytes as one reliable packet on channel 0.
    bool Send(const Bytes& packet, uint8_t channel = 0);
    // Announces the departure with PACKET_DISCONNECT, then closes the transport connection and
    // waits up to timeoutMs for the server to confirm.
    void Disconnect(uint32_t reason = 6, int timeoutMs = 1000);

    // Pumps until the connection ends; false when it is still up after timeoutMs.
    bool WaitForDisconnect(int timeoutMs = 2000);

    bool IsConnected() const { return m_bConnected; }
    // True once the connection ended, from either side; the reason the other side gave.
    bool WasDisconnected() const { return m_bDisconnected; }
    uint32_t GetDisconnectReason() const { return m_DisconnectReason; }
    // Everything queued and not yet taken, oldest first.
    std::deque<tMessage>& GetQueue() { return m_Queue; }
    // Called for each message as it arrives (before it is queued).
    void SetObserver(std::function<void(const tMessage&)> observer) { m_Observer = std::move(observer); }
    // Packets that were not framed as game messages.
    size_t GetMalformedCount() const { return m_Malformed; }

private:
    void Close();
    void Handle(ENetEvent& event);

    ENetHost* m_pHost = nullptr;
    ENetPeer* m_pPeer = nullptr;
    bool m_bConnected = false;
    bool m_bDisconnected = false;
    uint32_t m_DisconnectReason = 0;
    size_t m_Malformed = 0;
    std::deque<tMessage> m_Queue;
    std::function<void(const tMessage&)> m_Observer;
};
} // namespace ProtoClient
