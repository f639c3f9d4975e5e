// CMasterlistAnnouncer: keeps the server described on a public server-listing service over one
// outgoing WebSocket: a registration once connected, then each player added or removed and each
// new name or game mode. The service may send log lines back. Lost connections are retried with a
// growing delay. Owned by the server; everything runs on the main thread inside the pass (Pulse)
// and the network step (player changes); CivetWeb's threads only queue frames (WebConnection).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Network/WebConnection.h"
#include "Server/Services/ServerSettings.h"

class CNetMachine;
class CNetMachines;
class Packet;

// What the announcer describes: the server, as the listing sees it. Main thread only.
class IListingHost
{
public:
    virtual const tServerSettings& GetSettings() const = 0;
    virtual CNetMachines& GetMachines() = 0;
    virtual bool HasPassword() const = 0;
    virtual uint64_t GetConnectedClients() const = 0;
    virtual const std::string& GetServerName() const = 0;
    virtual const std::string& GetGameMode() const = 0;

protected:
    ~IListingHost() = default;
};

enum eListingPacket : uint32_t
{
    LISTING_PACKET_REGISTER = 0,      // server to listing: the whole description
    LISTING_PACKET_PLAYER_ADD = 1,    // varint index; string nickname; string game name
    LISTING_PACKET_PLAYER_REMOVE = 2, // varint index
    LISTING_PACKET_GAME_MODE = 3,     // string
    LISTING_PACKET_NAME = 4,          // string
    LISTING_PACKET_LOG = 5,           // listing to server: varint level; string text
};

class CMasterlistAnnouncer : public WebConnection
{
public:
    enum eState
    {
        STATE_IDLE = 0,       // waiting for the retry timer
        STATE_CONNECTING = 1, // an attempt is under way
        STATE_CONNECTED = 2,  // handshake done, registration sent
        STATE_LOST = 3,       // closed or failed; handled at the next pulse
    };
    // Seconds before the next attempt: after a lost connection, after an address that cannot be
    // used, and the most a row of failed attempts grows the wait to (it doubles with each).
    static constexpr float kRetryDelay = 5.0f;
    static constexpr float kUnusableAddressDelay = 30.0f;
    static constexpr float kMaxRetryDelay = 300.0f;
    static constexpr const char* kSubProtocol = "ws_serverlisting3";

    // The host is borrowed and outlives the announcer.
    explicit CMasterlistAnnouncer(IListingHost* pServer);
    ~CMasterlistAnnouncer() override;

    // One step of the connection's life; FrameLength is the pass's length in seconds.
    void Pulse(float FrameLength);
    // Ends the connection (shutdown); a later Pulse starts over.
    void Stop();

    // Each goes to the service only while connected; otherwise the next registration carries it.
    void PlayerAdd(CNetMachine* pClient);
    void PlayerRemove(CNetMachine* pClient);
    void SetName(const char* pszName, size_t Length);
    void SetGameMode(const char* pszGameMode, size_t Length);

    eState GetState() const { return m_State; }
    float GetRetryTimer() const { return m_RetryTimer; }

    // Splits "host" or "host:port" (port 80 when absent); false when the host is empty or the port
    // is not a number from 1 to 65535.
    static bool ParseAddress(const std::string& Address, std::string& Host, uint16_t& Port);
    // The registration as the service receives it, id included.
    void WriteRegistration(Packet* pPacket) const;

protected:
    void OnFrame(ConnectionId Connection, const uint8_t* pData, size_t Length) override;
    // One frame in the listing's framing (a base-128 id, then the payload) to ProcessPacket.
    void HandleFrame(ConnectionId Connection, const uint8_t* pData, size_t Length);
    void ProcessPacket(ConnectionId Connection, uint32_t Id, Tarnwell3D::Stream* pPayload) override;
    void OnPlayerConnect(ConnectionId Connection) override;
    void OnPlayerDisconnect(ConnectionId Connection) override;

private:
    // Logs the attempt and opens the connection; false when the listing address cannot be used.
    bool StartMasterlist();
    void SetState(eState State);
    // Sends a message built by the caller, only on the connection that is up.
    void Send(Packet* pPacket);
    void SendText(uint32_t Id, const char* pszText, size_t Length);
    void CloseCurrent();

    IListingHost* m_pServer;
    ConnectionId m_Connection = 0; // the attempt or connection under way; 0 when none
    eState m_State = STATE_IDLE;
    eState m_PreviousState = STATE_IDLE;
    float m_RetryTimer = 0.0f;
    float m_NextDelay = kRetryDelay; // the wait after the next failed attempt
};
