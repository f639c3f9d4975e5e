// WebConnection: CivetWeb's callbacks queue, the owner's thread delivers.
#include "Network/WebConnection.h"

#include <cstring>

#include "Engine/BinaryReader.h"
#include "Engine/LogThrottle.h"
#include "Engine/MemoryStream.h"
#include "Network/Packet.h"

using namespace Tarnwell3D;

namespace
{
// In WebSocket frame flags, the low four bits hold the opcode and 0x80 is the final-fragment bit.
constexpr int kOpcodeMask = 0x0F;
constexpr int kFinalFrame = 0x80;
// Each open WebSocket holds a CivetWeb worker thread: two more than the quota's capacity answer the
// connections that are refused and plain HTTP requests.
constexpr unsigned kSpareThreads = 2;

} // namespace

WebConnection::~WebConnection()
{
    StopServer();
}

// Layout: a marker byte, then the 8-byte packet header (magic and id, little-endian), with the
// payload from offset 9. A 9-byte frame therefore carries an empty payload, and anything shorter
// is rejected.
bool WebConnection::DecodeFrame(const uint8_t* pData, size_t Length, uint32_t& Id, size_t& Offset)
{
    if (Length < 9 || pData[0] != kFrameMarker)
        return false;
    // The top byte is cast to uint32_t before the 24-bit shift, so the shift cannot overflow a
    // signed int.
    const uint32_t Magic = pData[1] | pData[2] << 8 | pData[3] << 16 | uint32_t(pData[4]) << 24;
    if (Magic != PACKET_MAGIC)
        return false;
    Id = pData[5] | pData[6] << 8 | pData[7] << 16 | uint32_t(pData[8]) << 24;
    Offset = 9;
    return true;
}

bool WebConnection::IsDeliverable(int Flags, size_t Length)
{
    // Only complete binary frames within kMaxFrame pass. Continuation fragments carry another
    // opcode and no final bit, so fragmented messages are never reassembled.
    return (Flags & kOpcodeMask) == MG_WEBSOCKET_OPCODE_BINARY && (Flags & kFinalFrame) != 0 && Length <= kMaxFrame;
}

// StopServer first tears down any earlier server, its clients and its events. The quota is rebuilt
// under the mutex because the connect and close callbacks read it.
bool WebConnection::StartServer(const std::string& Address, uint16_t Port, const CConnectionQuota::tLimits& Limits)
{
    StopServer();
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        m_bStopping = false;
        m_Quota = CConnectionQuota(Limits);
    }
    // The worker count is the quota's capacity plus two; a capacity of 64 gives 66 threads. Both
    // handlers receive this as user data, so the object must outlive StopServer.
    if (!m_Server.Start(Address, Port, static_cast<unsigned>(m_Quota.GetCapacity()) + kSpareThreads))
        return false;
    m_Server.SetWebSocketHandler("/", HandleWebSocketConnect, HandleWebSocketReady, HandleWebSocketData,
                                 HandleWebSocketClose, this);
    // Plain HTTP requests to any path go to OnHttpRequest.
    m_Server.SetRequestHandler("/", HandleHttpRequest, this);
    return true;
}

WebConnection::ConnectionId WebConnection::Connect(const std::string& Host, uint16_t Port, const std::string& Path,
                                                   const std::string& Protocol, const std::string& ExtraHeaders)
{
    // Only one connector thread exists at a time, so Connect waits for an earlier connect or
    // client close to finish.
    JoinConnector();
    std::lock_guard<std::mutex> Guard(m_Mutex);
    // Clearing the flag lets Connect work again after StopServer.
    m_bStopping = false;
    // Each tClient is heap-held, so the address given to CivetWeb as user data stays valid while
    // m_Clients grows.
    m_Clients.push_back(std::make_unique<tClient>());
    tClient* pClient = m_Clients.back().get();
    pClient->m_pOwner = this;
    // Outgoing and accepted connections draw ids from the same counter.
    pClient->m_Id = m_NextId++;
    m_Connector =
        std::thread(&WebConnection::ConnectInBackground, this, Host, Port, Path, Protocol, ExtraHeaders, pClient);
    return pClient->m_Id;
}

void WebConnection::ConnectInBackground(std::string Host, uint16_t Port, std::string Path, std::string Protocol,
                                        std::string ExtraHeaders, tClient* pClient)
{
    std::string Error;
    // This runs without the mutex because the handshake blocks. Meanwhile CivetWeb's reader may
    // call HandleClientData or HandleClientClose, which take the mutex and park what they get in
    // the tClient.
    mg_connection* pConnection = CCivetWeb::ConnectWebSocket(Host, Port, Path, Protocol, ExtraHeaders, HandleClientData,
                                                             HandleClientClose, pClient, Error);
    std::unique_lock<std::mutex> Guard(m_Mutex);
    if (pConnection == nullptr)
    {
        // A failed connect reports a close without an open. The tClient is freed because no
        // callback will ever use it.
        Queue(EVENT_CLOSE, pClient->m_Id);
        ForgetClient(pClient->m_Id); // the library started no reader for it
        return;
    }
    if (m_bStopping)
    {
        // If StopServer began during the handshake, the connection is closed without any event.
        // The mutex is released first because the close joins a reader whose callbacks take it.
        Guard.unlock();
        CCivetWeb::CloseClient(pConnection);
        return;
    }
    // Once recorded, callbacks queue directly. Frames that came early are replayed after OPEN in
    // arrival order, and a close seen during the handshake comes last.
    pClient->m_bRecorded = true;
    Queue(EVENT_OPEN, pClient->m_Id);
    for (const std::vector<uint8_t>& Frame : pClient->m_Early)
        Queue(EVENT_FRAME, pClient->m_Id, Frame.data(), Frame.size());
    pClient->m_Early.clear();
    if (pClient->m_bClosed)
        Queue(EVENT_CLOSE, pClient->m_Id);
    // m_bClient set to true selects CivetWeb's client write and close calls in SendPacket,
    // CloseConnection and StopServer.
    m_Open[pClient->m_Id] = tOpen{pConnection, true};
}

void WebConnection::JoinConnector()
{
    if (m_Connector.joinable())
        m_Connector.join();
}

// The bytes are copied because CivetWeb's buffer lives only for the callback. Callers hold
// m_Mutex.
void WebConnection::Queue(eEventType Type, ConnectionId Connection, const void* pData, size_t Length)
{
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    m_Events.push_back(tEvent{Type, Connection, std::vector<uint8_t>(pBytes, pBytes + Length)});
}

WebConnection::ConnectionId WebConnection::IdOf(const mg_connection* pConnection)
{
    // The id is stored in CivetWeb's per-connection user pointer as a plain integer, not as an
    // address.
    return reinterpret_cast<uintptr_t>(mg_get_user_connection_data(pConnection));
}

// This runs on a worker thread before the handshake is answered; a nonzero result refuses the
// connection. The held entry keeps the address and whether Establish was reached, so the close can
// hand back the matching quota slot.
int WebConnection::HandleWebSocketConnect(const mg_connection* pConnection, void* pData)
{
    WebConnection* pSelf = static_cast<WebConnection*>(pData);
    std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
    if (pSelf->m_bStopping)
        return 1; // refused: the handshake fails
    const std::string Address = mg_get_request_info(pConnection)->remote_addr;
    if (!pSelf->m_Quota.TryOpen(Address))
    {
        CLogThrottle::Remote().Log(Address.c_str(), LOGTYPE_WARN,
                                   "WebSocket: refused a connection from %s (%zu not logged in from that address)",
                                   Address.c_str(), pSelf->m_Quota.GetPendingFrom(Address));
        return 1;
    }
    const ConnectionId Id = pSelf->m_NextId++;
    mg_set_user_connection_data(pConnection, reinterpret_cast<void*>(static_cast<uintptr_t>(Id)));
    // The connect callback receives a const pointer; the stored one is written through later by
    // SendPacket and CloseConnection.
    pSelf->m_Open[Id] = tOpen{const_cast<mg_connection*>(pConnection), false};
    pSelf->m_Held[Id] = tHeld{Address, false};
    return 0;
}

void WebConnection::HandleWebSocketReady(mg_connection* pConnection, void* pData)
{
    WebConnection* pSelf = static_cast<WebConnection*>(pData);
    std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
    // OPEN is queued once the handshake has finished, after the bookkeeping done in the connect
    // handler.
    pSelf->Queue(EVENT_OPEN, IdOf(pConnection));
}

int WebConnection::HandleWebSocketData(mg_connection* pConnection, int Flags, char* pData, size_t Length, void* pUser)
{
    WebConnection* pSelf = static_cast<WebConnection*>(pUser);
    const int Opcode = Flags & kOpcodeMask;
    // The size test comes before IsDeliverable, so an oversized frame of any opcode ends the
    // connection instead of being ignored.
    if (Opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE || Length > kMaxFrame)
        return 0; // CivetWeb closes the connection
    if (!IsDeliverable(Flags, Length))
        return 1; // text, ping, pong and fragments are not part of the protocol
    std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
    const ConnectionId Id = IdOf(pConnection);
    // An id missing from m_Open means CloseConnection already removed it.
    if (pSelf->m_Open.count(Id) == 0)
        return 0; // closed by the owner: no need to wait for the worker's next wake-up
    pSelf->Queue(EVENT_FRAME, Id, pData, Length);
    return 1;
}

// The quota slot is returned with its established flag, so pending and established counts stay
// right. CLOSE is queued only while the id is still in m_Open, so the owner's own CloseConnection
// produces no CLOSE event.
void WebConnection::HandleWebSocketClose(const mg_connection* pConnection, void* pData)
{
    WebConnection* pSelf = static_cast<WebConnection*>(pData);
    std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
    const ConnectionId Id = IdOf(pConnection);
    auto Held = pSelf->m_Held.find(Id);
    if (Held != pSelf->m_Held.end())
    {
        pSelf->m_Quota.Close(Held->second.m_Address, Held->second.m_bEstablished);
        pSelf->m_Held.erase(Held);
    }
    if (pSelf->m_Open.erase(Id) != 0)
        pSelf->Queue(EVENT_CLOSE, Id);
}

int WebConnection::HandleClientData(mg_connection*, int Flags, char* pData, size_t Length, void* pUser)
{
    tClient* pClient = static_cast<tClient*>(pUser);
    const int Opcode = Flags & kOpcodeMask;
    if (Opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE || Length > kMaxFrame)
        return 0;
    if (!IsDeliverable(Flags, Length))
        return 1;
    WebConnection* pSelf = pClient->m_pOwner;
    std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
    // Until ConnectInBackground has recorded the client, frames are kept in m_Early rather than
    // queued ahead of OPEN.
    if (!pClient->m_bRecorded)
        pClient->m_Early.emplace_back(pData, pData + Length);
    else if (pSelf->m_Open.count(pClient->m_Id) != 0)
        pSelf->Queue(EVENT_FRAME, pClient->m_Id, pData, Length);
    return 1;
}

void WebConnection::HandleClientClose(const mg_connection*, void* pUser)
{
    tClient* pClient = static_cast<tClient*>(pUser);
    WebConnection* pSelf = pClient->m_pOwner;
    std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
    // A close before recording is only noted; ConnectInBackground queues it after OPEN and the
    // early frames.
    if (!pClient->m_bRecorded)
        pClient->m_bClosed = true;
    else if (pSelf->m_Open.count(pClient->m_Id) != 0)
    {
        // The connection object stays CivetWeb's to free in StopServer or CloseConnection.
        pSelf->Queue(EVENT_CLOSE, pClient->m_Id);
    }
}

int WebConnection::HandleHttpRequest(mg_connection* pConnection, void* pData)
{
    return static_cast<WebConnection*>(pData)->OnHttpRequest(pConnection);
}

int WebConnection::OnHttpRequest(mg_connection* pConnection)
{
    // The default answer to plain HTTP is a 404; returning that status tells CivetWeb the request
    // was handled.
    mg_send_http_error(pConnection, 404, "%s", "Not found.");
    return 404;
}

void WebConnection::UpdateNetwork()
{
    // The queue is swapped under the mutex and dispatched outside it. The hooks can then call
    // SendPacket, CloseConnection and the others that lock, and callbacks keep queuing; anything
    // queued during dispatch waits for the next call.
    std::deque<tEvent> Events;
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        Events.swap(m_Events);
    }
    for (const tEvent& Event : Events)
    {
        switch (Event.m_Type)
        {
        case EVENT_OPEN:
            OnPlayerConnect(Event.m_Connection);
            break;
        case EVENT_FRAME:
            OnFrame(Event.m_Connection, Event.m_Data.data(), Event.m_Data.size());
            break;
        case EVENT_CLOSE:
            OnPlayerDisconnect(Event.m_Connection);
            break;
        }
    }
}

void WebConnection::OnFrame(ConnectionId Connection, const uint8_t* pData, size_t Length)
{
    uint32_t Id = 0;
    size_t Offset = 0;
    // Frames that fail DecodeFrame are dropped silently. The payload wraps the event's bytes,
    // which live until the swapped queue is destroyed.
    if (!DecodeFrame(pData, Length, Id, Offset))
        return;
    Strong<Stream> pPayload = Strong<Stream>::Adopt(new CMemoryStream(pData + Offset, Length - Offset));
    ProcessPacket(Connection, Id, pPayload.Get());
}

void WebConnection::ProcessPacket(ConnectionId, uint32_t, Stream*) {}
void WebConnection::OnPlayerConnect(ConnectionId) {}
void WebConnection::OnPlayerDisconnect(ConnectionId) {}

bool WebConnection::SendPacket(ConnectionId Connection, Packet* pPacket)
{
    // The write happens under the mutex, between the lookup and the close handler, which also
    // takes it, so the connection object cannot be reused midway. The result is false for an
    // unknown id or when nothing was written.
    std::lock_guard<std::mutex> Guard(m_Mutex);
    auto Found = m_Open.find(Connection);
    if (Found == m_Open.end())
        return false;
    const char* pData = reinterpret_cast<const char*>(pPacket->GetData());
    const size_t Length = static_cast<size_t>(pPacket->GetLength());
    const int Sent =
        Found->second.m_bClient
            ? mg_websocket_client_write(Found->second.m_pConnection, MG_WEBSOCKET_OPCODE_BINARY, pData, Length)
            : mg_websocket_write(Found->second.m_pConnection, MG_WEBSOCKET_OPCODE_BINARY, pData, Length);
    return Sent > 0;
}

void WebConnection::SendPacket(Packet* pPacket)
{
    // The ids are copied first, then each send locks again; a connection closed in between fails
    // its lookup and is skipped. Outgoing connections are included.
    std::vector<ConnectionId> Ids;
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        for (const auto& Pair : m_Open)
            Ids.push_back(Pair.first);
    }
    for (ConnectionId Id : Ids)
        SendPacket(Id, pPacket);
}

void WebConnection::CloseConnection(ConnectionId Connection)
{
    std::unique_lock<std::mutex> Guard(m_Mutex);
    auto Found = m_Open.find(Connection);
    if (Found == m_Open.end())
        return;
    const tOpen Open = Found->second;
    // Erasing first means the later close callback queues no CLOSE and later frames are dropped.
    m_Open.erase(Found);
    if (!Open.m_bClient)
    {
        // A close frame for a peer that answers it; a peer that never does would keep its worker
        // thread, so the worker is also told to hang up. Still under the mutex: CivetWeb reuses the
        // connection object once the close handler, which takes it, has run.
        mg_websocket_write(Open.m_pConnection, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "", 0);
        CCivetWeb::EndConnection(Open.m_pConnection);
        return;
    }
    // Closing joins CivetWeb's reader thread, which may sleep out a receive time-out of some seconds
    // first: a close frame makes the peer hang up, and the join happens off the owner's thread.
    mg_websocket_client_write(Open.m_pConnection, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "", 0);
    // The lock is released before JoinConnector because the previous connector or closer thread
    // takes the mutex.
    Guard.unlock();
    JoinConnector();
    // The close and the tClient's release run on the connector thread; the tClient is freed only
    // after the reader that uses it has been joined.
    m_Connector = std::thread(
        [this, Open, Connection]
        {
            CCivetWeb::CloseClient(Open.m_pConnection);
            std::lock_guard<std::mutex> Lock(m_Mutex);
            ForgetClient(Connection);
        });
}

// This is a linear search, and an absent id does nothing. Callers hold m_Mutex.
void WebConnection::ForgetClient(ConnectionId Connection)
{
    for (auto It = m_Clients.begin(); It != m_Clients.end(); ++It)
    {
        if ((*It)->m_Id == Connection)
        {
            m_Clients.erase(It);
            return;
        }
    }
}

// A held connection counts as established in the quota once; repeated calls return true without
// counting again. The result is false for an unknown, closed or outgoing connection, or when the
// quota refuses.
bool WebConnection::Establish(ConnectionId Connection)
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    auto Held = m_Held.find(Connection);
    if (Held == m_Held.end() || m_Open.count(Connection) == 0)
        return false;
    if (Held->second.m_bEstablished)
        return true;
    if (!m_Quota.Establish(Held->second.m_Address))
        return false;
    Held->second.m_bEstablished = true;
    return true;
}

std::string WebConnection::GetAddress(ConnectionId Connection) const
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    const auto Held = m_Held.find(Connection);
    // The result is empty for unknown, closed or outgoing connections, since only accepted ones
    // have a held entry.
    return Held != m_Held.end() && m_Open.count(Connection) != 0 ? Held->second.m_Address : std::string();
}

bool WebConnection::IsActive() const
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    // The object is active while listening, while any connection is open, or while a connector or
    // closer thread is not yet joined.
    return m_Server.IsRunning() || !m_Open.empty() || m_Connector.joinable();
}

size_t WebConnection::GetOpenCount() const
{
    std::lock_guard<std::mutex> Guard(m_Mutex);
    return m_Open.size();
}

void WebConnection::StopServer()
{
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        // The flag goes up first, so the connect handler refuses new sockets and a handshake in
        // progress closes itself without events.
        m_bStopping = true;
    }
    JoinConnector();
    std::vector<mg_connection*> Clients;
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        for (const auto& Pair : m_Open)
        {
            if (Pair.second.m_bClient)
                Clients.push_back(Pair.second.m_pConnection);
        }
        // Accepted connections leave m_Open without a close frame; m_Server.Stop below ends them.
        m_Open.clear();
    }
    for (mg_connection* pConnection : Clients)
    {
        // The peer answers a close frame by hanging up, which ends the reader the close joins
        // before its receive time-out would.
        mg_websocket_client_write(pConnection, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "", 0);
        // These closes run outside the mutex because each joins a reader whose callbacks lock it.
        CCivetWeb::CloseClient(pConnection);
    }
    m_Server.Stop(); // joins the server's threads: no callback runs after this
    std::lock_guard<std::mutex> Guard(m_Mutex);
    // The tClients are freed only now, after every reader and server thread has been joined, since
    // callbacks hold pointers to them.
    m_Clients.clear();
    m_Events.clear();
    m_Held.clear();
    m_Quota.Clear();
}
