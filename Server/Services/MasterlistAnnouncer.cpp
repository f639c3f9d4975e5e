// CMasterlistAnnouncer: the listing connection's states, its messages and the retry delays.
#include "Server/Services/MasterlistAnnouncer.h"

#include <algorithm>
#include <cstdlib>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"
#include "Engine/ControlCharacters.h"
#include "Engine/MemoryStream.h"
#include "Engine/StringManager.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetMachines.h"
#include "Network/Packet.h"

using namespace Tarnwell3D;

namespace
{
// This port is used when the listing address carries no ":port".
constexpr uint16_t kDefaultPort = 80;
// WriteRegistration always sets these two bits. It adds the password and console bits only when
// they apply.
constexpr uint8_t kFlagAlways = 1 | 8;
constexpr uint8_t kFlagPassword = 2;
constexpr uint8_t kFlagConsole = 4;
// The registration scans machine slots 0 to 255 for connected clients.
constexpr int kSlots = 256;

// The service's text without control characters: it reaches the log and the operator's terminal.
std::string WithoutControlCharacters(const char* pszText, size_t Length)
{
    std::string Clean;
    for (size_t i = 0; i < Length;)
    {
        // Each control sequence is dropped whole, by the length GetControlCharacterLength reports.
        // A result of 0 keeps the byte at i.
        const size_t Control = GetControlCharacterLength(pszText + i, Length - i);
        if (Control == 0)
            Clean.push_back(pszText[i++]);
        else
            i += Control;
    }
    return Clean;
}
} // namespace

// The host is borrowed, and every setting, name and player list is read through it.
CMasterlistAnnouncer::CMasterlistAnnouncer(IListingHost* pServer) : m_pServer(pServer) {}

CMasterlistAnnouncer::~CMasterlistAnnouncer()
{
    StopServer();
}

bool CMasterlistAnnouncer::ParseAddress(const std::string& Address, std::string& Host, uint16_t& Port)
{
    // The last colon splits host from port. For example, "list:8080" gives port 8080. "list" has
    // no colon, so the whole text is the host and the port is 80. "list:", "list:0", "list:-5",
    // "list:65536" and ":80" are all rejected.
    const size_t Colon = Address.rfind(':');
    Host = Address.substr(0, Colon);
    Port = kDefaultPort;
    if (Colon != std::string::npos)
    {
        const std::string Digits = Address.substr(Colon + 1);
        char* pEnd = nullptr;
        const long Value = strtol(Digits.c_str(), &pEnd, 10);
        // strtol accepts a leading minus, so it is refused here before the range check.
        if (Digits.empty() || *pEnd != '\0' || Digits[0] == '-' || Value < 1 || Value > 65535)
            return false;
        Port = static_cast<uint16_t>(Value);
    }
    return !Host.empty();
}

void CMasterlistAnnouncer::SetState(eState State)
{
    // Repeating the current state is ignored, so m_PreviousState keeps the state before the last
    // real change. Pulse uses it to tell a failed connect from a dropped connection.
    if (State == m_State)
        return;
    m_PreviousState = m_State;
    m_State = State;
}

void CMasterlistAnnouncer::CloseCurrent()
{
    if (m_Connection != 0)
        CloseConnection(m_Connection);
    m_Connection = 0;
}

void CMasterlistAnnouncer::Pulse(float FrameLength)
{
    // A lost connection is handled on the next Pulse, not in the disconnect callback. A failed
    // connect waits m_NextDelay and then doubles it up to kMaxRetryDelay. A drop after connecting
    // waits only kRetryDelay.
    if (m_State == STATE_LOST)
    {
        CloseCurrent();
        if (m_PreviousState == STATE_CONNECTING)
        {
            Context::LogError("Failed to connect to the server listing");
            m_RetryTimer = m_NextDelay;
            m_NextDelay = std::min(m_NextDelay * 2, kMaxRetryDelay);
        }
        else
        {
            Context::Log("Disconnected from server listing");
            m_RetryTimer = kRetryDelay;
        }
        SetState(STATE_IDLE);
        return;
    }
    // While a connection is pending or up, the retry timer does not run.
    if (m_State == STATE_CONNECTING || m_State == STATE_CONNECTED)
    {
        UpdateNetwork();
        return;
    }
    if (m_RetryTimer > 0)
    {
        // The timer stops at 0. The new attempt comes on a later Pulse, not this one.
        m_RetryTimer = std::max(0.0f, m_RetryTimer - FrameLength);
        return;
    }
    // Any earlier connection is closed before a new one starts, so only one connection id is ever
    // live.
    CloseCurrent();
    if (!StartMasterlist())
    {
        // An unusable address also backs off, waiting at least kUnusableAddressDelay each time.
        m_RetryTimer = std::max(kUnusableAddressDelay, m_NextDelay);
        m_NextDelay = std::min(m_NextDelay * 2, kMaxRetryDelay);
        return;
    }
    // The state becomes CONNECTING only after Connect has stored m_Connection. OnPlayerConnect
    // matches on both the state and the id.
    SetState(STATE_CONNECTING);
    UpdateNetwork();
}

bool CMasterlistAnnouncer::StartMasterlist()
{
    Context::Log("Connecting to the server listing...");
    std::string Host;
    uint16_t Port = 0;
    if (!ParseAddress(m_pServer->GetSettings().m_ServerListingURL, Host, Port))
    {
        Context::LogError("Failed connecting to the server listing!");
        return false;
    }
    const Context* pContext = Context::Get();
    const std::string Headers = std::string("User-Agent: ") + (pContext ? pContext->GetUserAgent() : "") + "\r\n";
    m_Connection = Connect(Host, Port, "/", kSubProtocol, Headers);
    return true;
}

void CMasterlistAnnouncer::Stop()
{
    CloseCurrent();
    StopServer();
    // Stop sets both states directly, bypassing SetState. A later Pulse then starts from IDLE with
    // no record of a lost connection.
    m_State = m_PreviousState = STATE_IDLE;
}

void CMasterlistAnnouncer::OnPlayerConnect(ConnectionId Connection)
{
    // Events for other connections are ignored, and so are repeated connects on this one.
    if (Connection != m_Connection || m_State != STATE_CONNECTING)
        return;
    SetState(STATE_CONNECTED);
    // A successful connect resets the back-off, so the next failure starts again from kRetryDelay.
    m_NextDelay = kRetryDelay;
    Packet Registration;
    WriteRegistration(&Registration);
    Send(&Registration);
    Context::Log("Connected to the server listing");
}

void CMasterlistAnnouncer::OnPlayerDisconnect(ConnectionId Connection)
{
    // An IDLE or LOST connection is not marked again, so a late disconnect after Stop cannot start
    // the lost-connection handling.
    if (Connection == m_Connection && m_State != STATE_IDLE && m_State != STATE_LOST)
        SetState(STATE_LOST);
}

void CMasterlistAnnouncer::OnFrame(ConnectionId Connection, const uint8_t* pData, size_t Length)
{
    if (Connection != 0 && Connection == m_Connection) // not a frame of a connection given up on
        HandleFrame(Connection, pData, Length);
}

void CMasterlistAnnouncer::HandleFrame(ConnectionId Connection, const uint8_t* pData, size_t Length)
{
    // The frame's bytes are wrapped in a memory stream that Adopt takes ownership of.
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(pData, Length));
    uint32_t Id = 0;
    // Each frame starts with a 7-bit encoded packet id. A frame too short to hold one is dropped.
    if (CBinaryReader(pStream.Get()).Read7BitEncodedUInt(&Id))
        ProcessPacket(Connection, Id, pStream.Get());
}

void CMasterlistAnnouncer::ProcessPacket(ConnectionId, uint32_t Id, Stream* pPayload)
{
    if (Id != LISTING_PACKET_LOG)
        return;
    CBinaryReader Reader(pPayload);
    uint32_t Level = 0;
    size_t Length = 0;
    if (!Reader.Read7BitEncodedUInt(&Level))
        return;
    char* pszText = Reader.ReadString(&Length);
    if (pszText == nullptr)
        return;
    // Levels the server does not know would log untagged lines: they count as information.
    const eLogType Type = Level > LOGTYPE_CRITICAL ? LOGTYPE_INFO : static_cast<eLogType>(Level);
    Context::LogMessage(Type, "%s", WithoutControlCharacters(pszText, Length).c_str());
    // ReadString returns an allocated copy, and it is released here with GFree.
    GFree(pszText);
}

void CMasterlistAnnouncer::Send(Packet* pPacket)
{
    // Packets sent while not connected are dropped, not queued. The registration sent on connect
    // carries the current players, names and game mode.
    if (m_State == STATE_CONNECTED && m_Connection != 0)
        SendPacket(m_Connection, pPacket);
}

void CMasterlistAnnouncer::WriteRegistration(Packet* pPacket) const
{
    CBinaryWriter Writer(pPacket);
    IListingHost& Server = *m_pServer;
    CNetMachines& Machines = Server.GetMachines();
    uint8_t Flags = kFlagAlways;
    if (Server.HasPassword())
        Flags |= kFlagPassword;
    if (Machines.GetMachine(CNetMachines::kConsoleIndex) != nullptr)
        Flags |= kFlagConsole;
    Writer.Write7BitEncodedInt(LISTING_PACKET_REGISTER);
    Writer.WriteUInt8(Flags);
    Writer.WriteUInt8(1);
    Writer.WriteString(Server.GetSettings().m_GameName.data(), Server.GetSettings().m_GameName.size());
    Writer.Write7BitEncodedInt(0);
    Writer.Write7BitEncodedInt(Server.GetSettings().m_Port);
    Writer.Write7BitEncodedInt(static_cast<int>(Server.GetSettings().m_MaxPlayers));
    Writer.Write7BitEncodedInt(static_cast<int>(Server.GetConnectedClients()));
    // Each occupied slot is written in ascending order as its index, name and game name. Empty
    // slots are skipped.
    for (int Slot = 0; Slot < kSlots; ++Slot)
    {
        const CNetMachine* pClient = Machines.GetMachine(Slot);
        if (pClient == nullptr)
            continue;
        Writer.Write7BitEncodedInt(Slot);
        Writer.WriteString(pClient->GetName().data(), pClient->GetName().size());
        Writer.WriteString(pClient->GetGameName().data(), pClient->GetGameName().size());
    }
    Writer.WriteString(Server.GetServerName().data(), Server.GetServerName().size());
    Writer.WriteString(Server.GetGameMode().data(), Server.GetGameMode().size());
    // The three parts of the minimum client version follow, one number each.
    for (int Part = 0; Part < 3; ++Part)
        Writer.Write7BitEncodedInt(Server.GetSettings().m_MinClientVersion[Part]);
}

void CMasterlistAnnouncer::PlayerAdd(CNetMachine* pClient)
{
    Packet Message;
    CBinaryWriter Writer(&Message);
    Writer.Write7BitEncodedInt(LISTING_PACKET_PLAYER_ADD);
    // The slot index is the key a later PLAYER_REMOVE uses to name the same player.
    Writer.Write7BitEncodedInt(pClient->GetIndex());
    Writer.WriteString(pClient->GetName().data(), pClient->GetName().size());
    Writer.WriteString(pClient->GetGameName().data(), pClient->GetGameName().size());
    Send(&Message);
}

void CMasterlistAnnouncer::PlayerRemove(CNetMachine* pClient)
{
    Packet Message;
    CBinaryWriter Writer(&Message);
    Writer.Write7BitEncodedInt(LISTING_PACKET_PLAYER_REMOVE);
    Writer.Write7BitEncodedInt(pClient->GetIndex());
    Send(&Message);
}

void CMasterlistAnnouncer::SendText(uint32_t Id, const char* pszText, size_t Length)
{
    Packet Message;
    CBinaryWriter Writer(&Message);
    // The id is cast to int for the 7-bit encoder, the same encoder the other messages use.
    Writer.Write7BitEncodedInt(static_cast<int>(Id));
    Writer.WriteString(pszText, Length);
    Send(&Message);
}

void CMasterlistAnnouncer::SetName(const char* pszName, size_t Length)
{
    SendText(LISTING_PACKET_NAME, pszName, Length);
}

void CMasterlistAnnouncer::SetGameMode(const char* pszGameMode, size_t Length)
{
    SendText(LISTING_PACKET_GAME_MODE, pszGameMode, Length);
}
