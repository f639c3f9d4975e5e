// WebConnection: the base of the server's WebSocket endpoints (the remote console listens, the
// listing announcer connects out). CivetWeb's threads only queue what arrives (opens, frames,
// closes) under a small mutex and never touch server state; the owner's UpdateNetwork() hands the
// queue to the virtual handlers on the main thread. Connections are named by an id that is never
// reused, so a queued event or a send for a connection that has closed in between finds nothing.
// Start, Connect, UpdateNetwork, Send* and Stop belong to the owner's (main) thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Network/CivetWeb.h"
#include "Network/ConnectionQuota.h"

class Packet;

namespace Tarnwell3D
{
class Stream;
}

class WebConnection
{
public:
    using ConnectionId = uint64_t;
    static constexpr size_t kMaxFrame = 64 * 1024; // a longer frame closes its connection
    static constexpr uint8_t kFrameMarker = 0x86;

    WebConnection() = default;
    WebConnection(const WebConnection&) = delete;
    WebConnection& operator=(const WebConnection&) = delete;
    // Derived classes call StopServer() in their destructors, before their own members go.
    virtual ~WebConnection();

    // Listens for WebSocket upgrades (and plain HTTP, see OnHttpRequest) on "address:port", or on
    // every interface for an empty address. New connections count as pending until Establish;
    // one over the quota's caps is refused during the handshake, with a throttled log line. False
    // when the port cannot be had.
    bool StartServer(const std::string& Address, uint16_t Port, const CConnectionQuota::tLimits& Limits);
    // Counts a listener's connection as established (logged in) instead of pending; false, changing
    // nothing, when the cap of established connections is reached or the connection is gone.
    bool Establish(ConnectionId Connection);
    // The peer's IP address of a listener's connection; empty once it has closed.
    std::string GetAddress(ConnectionId Connection) const;
    // Opens one client connection to ws://Host:Port/Path on a helper thread (connecting blocks);
    // OnPlayerConnect or OnPlayerDisconnect for the returned id follows in a later UpdateNetwork.
    // Protocol and ExtraHeaders ("Name: value\r\n" lines) go into the upgrade request.
    ConnectionId Connect(const std::string& Host, uint16_t Port, const std::string& Path, const std::string& Protocol,
                         const std::string& ExtraHeaders);
    // Delivers everything queued since the last call; never waits.
    void UpdateNetwork();
    // The packet's bytes as one binary frame; false when the connection is not open.
    bool SendPacket(ConnectionId Connection, Packet* pPacket);
    // To every open connection.
    void SendPacket(Packet* pPacket);
    // Sends a close frame and forgets the connection; its frames are no longer delivered. A
    // listener's connection is closed within CCivetWeb::kWebSocketWakeMs even if the peer never
    // answers the close frame, which frees its worker thread and its place in the quota.
    void CloseConnection(ConnectionId Connection);
    bool IsActive() const;
    size_t GetOpenCount() const;
    uint16_t GetPort() const { return m_Server.GetPort(); }
    // Closes every connection and the listener; nothing is delivered afterwards.
    void StopServer();

    // Checks a received frame: the marker byte, PACKET_MAGIC, the message id. On success Offset is
    // where the payload begins.
    static bool DecodeFrame(const uint8_t* pData, size_t Length, uint32_t& Id, size_t& Offset);

protected:
    // A binary frame from the connection, whole; the base decodes it with DecodeFrame and calls
    // ProcessPacket (a malformed frame is dropped). Subclasses with their own framing override it.
    virtual void OnFrame(ConnectionId Connection, const uint8_t* pData, size_t Length);
    virtual void ProcessPacket(ConnectionId Connection, uint32_t Id, Tarnwell3D::Stream* pPayload);
    virtual void OnPlayerConnect(ConnectionId Connection);
    virtual void OnPlayerDisconnect(ConnectionId Connection);
    // A plain HTTP request on the listener, on a CivetWeb thread; returns the status sent (the base
    // sends 404). Must not touch server state.
    virtual int OnHttpRequest(mg_connection* pConnection);

private:
    enum eEventType
    {
        EVENT_OPEN,
        EVENT_FRAME,
        EVENT_CLOSE,
    };
    struct tEvent
    {
        eEventType m_Type;
        ConnectionId m_Connection;
        std::vector<uint8_t> m_Data;
    };
    struct tOpen
    {
        mg_connection* m_pConnection;
        bool m_bClient;
    };
    // An outgoing connection while it is being made: CivetWeb may deliver frames or the close
    // before the connector has recorded the connection, so they wait here until it has.
    struct tClient
    {
        WebConnection* m_pOwner;
        ConnectionId m_Id;
        bool m_bRecorded = false;
        bool m_bClosed = false;
        std::vector<std::vector<uint8_t>> m_Early;
    };

    static int HandleWebSocketConnect(const mg_connection* pConnection, void* pData);
    static void HandleWebSocketReady(mg_connection* pConnection, void* pData);
    static int HandleWebSocketData(mg_connection* pConnection, int Flags, char* pData, size_t Length, void* pUser);
    static void HandleWebSocketClose(const mg_connection* pConnection, void* pData);
    static int HandleHttpRequest(mg_connection* pConnection, void* pData);
    static int HandleClientData(mg_connection* pConnection, int Flags, char* pData, size_t Length, void* pUser);
    static void HandleClientClose(const mg_connection* pConnection, void* pUser);
    // Whether a frame with these flags is delivered: whole binary frames only.
    static bool IsDeliverable(int Flags, size_t Length);
    // The id CivetWeb carries for a connection, from its user data.
    static ConnectionId IdOf(const mg_connection* pConnection);
    void Queue(eEventType Type, ConnectionId Connection, const void* pData = nullptr, size_t Length = 0);
    void ConnectInBackground(std::string Host, uint16_t Port, std::string Path, std::string Protocol,
                             std::string ExtraHeaders, tClient* pClient);
    void JoinConnector();
    // Frees the record of an outgoing connection CivetWeb no longer uses. REQUIRES: m_Mutex held.
    void ForgetClient(ConnectionId Connection);

    // A listener's connection from the handshake until CivetWeb has really closed it: its worker
    // thread is busy that long, so that is how long it counts against the quota.
    struct tHeld
    {
        std::string m_Address;
        bool m_bEstablished = false;
    };

    CCivetWeb m_Server;
    mutable std::mutex m_Mutex; // guards everything below
    ConnectionId m_NextId = 1;
    std::unordered_map<ConnectionId, tOpen> m_Open;
    std::unordered_map<ConnectionId, tHeld> m_Held;
    CConnectionQuota m_Quota;
    std::deque<tEvent> m_Events;
    std::thread m_Connector;
    std::vector<std::unique_ptr<tClient>> m_Clients; // freed once their connections are closed
    bool m_bStopping = false;
};
