// CRConServer: login, commands with their replies captured, and the per-connection limits.
#include "Server/Services/RConServer.h"

#include <string>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"
#include "Engine/LogThrottle.h"
#include "Engine/Logger.h"
#include "Engine/OS.h"
#include "Engine/StringManager.h"
#include "Network/HttpServer.h"
#include "Server/Services/WebConsole.h"
#include "Network/Packet.h"
#include "Scripting/CommandHandlers.h"

using namespace Tarnwell3D;

namespace
{
// Replies of the command being run go to one connection instead of the server log.
class CRConLogger : public Logger
{
public:
    CRConLogger(CRConServer* pServer, WebConnection::ConnectionId Connection)
        : m_pServer(pServer), m_Connection(Connection)
    {
    }
    // Each reply line a command logs while this logger is pushed goes out as one RCON_PACKET_LOG
    // frame to the one connection it was made for, with the same level.
    void Log(eLogType Type, const char* pszText) override { m_pServer->Log(m_Connection, Type, pszText); }

private:
    CRConServer* m_pServer;
    WebConnection::ConnectionId m_Connection;
};

// The payload's string; empty when it cannot be read.
std::string ReadText(Stream* pPayload, bool& bRead)
{
    CBinaryReader Reader(pPayload);
    size_t Length = 0;
    char* pszText = Reader.ReadString(&Length);
    // A null string from the reader marks an unreadable payload, so the caller can tell it from a
    // password or command line that is really empty.
    bRead = pszText != nullptr;
    std::string Text = bRead ? std::string(pszText, Length) : std::string();
    // The text was copied with its length, so bytes after a zero are kept; the reader's buffer is
    // released on both paths.
    GFree(pszText);
    return Text;
}
} // namespace

CRConServer::CRConServer(CCommandHandlers* pCommands, CHttpServer* pHttp)
    : m_pCommands(pCommands), m_pHttp(pHttp), m_pClock(OS::GetTicks)
{
}

CRConServer::~CRConServer()
{
    // The tap goes before the listener stops, so no log line is pushed into m_LogQueue while the
    // connections are being torn down.
    RemoveLogTap(&m_LogQueue);
    StopServer(); // no CivetWeb callback may reach a half-destroyed remote console
}

bool CRConServer::Start(const std::string& Address, uint16_t Port)
{
    // The limits are the logged-in operators, then connections not logged in yet per address and
    // in all. The log tap is set only once listening works, so a failed start leaves none behind.
    if (!StartServer(Address, Port, {kMaxSessions, kMaxPendingPerAddress, kMaxPending}))
        return false;
    SetLogTap(&m_LogQueue);
    return true;
}

int CRConServer::OnHttpRequest(mg_connection* pConnection)
{
    if (m_pWebConsole != nullptr)
    {
        // The web console answers first; a status of zero means it did not take the request, and
        // the request falls through to the ordinary HTTP handler with its web folder.
        if (const int Status = m_pWebConsole->HandleRequest(pConnection))
            return Status;
    }
    return CHttpServer::HTTPHandler(pConnection, m_pHttp);
}

bool CRConServer::HasSubscribers() const
{
    for (const auto& Session : m_Sessions)
    {
        if (Session.second.m_bSubscribed)
            return true;
    }
    return false;
}

void CRConServer::PushState(const std::string& Json)
{
    for (const auto& Session : m_Sessions)
    {
        if (Session.second.m_bSubscribed)
            SendState(Session.first, Json);
    }
}

void CRConServer::SendState(ConnectionId Connection, const std::string& Json)
{
    Packet Message(RCON_PACKET_STATE);
    CBinaryWriter(&Message).WriteString(Json.c_str(), Json.size());
    SendPacket(Connection, &Message);
}

void CRConServer::ForwardLog()
{
    size_t Dropped = 0;
    // The queue is drained every pass even with nobody subscribed, so lines logged while no one
    // listens are thrown away, not held for a later subscriber.
    const std::vector<CLogQueue::Line> Lines = m_LogQueue.Take(Dropped);
    if (Lines.empty() || !HasSubscribers())
        return;
    for (const auto& Session : m_Sessions)
    {
        if (!Session.second.m_bSubscribed)
            continue;
        if (Dropped > 0)
            Log(Session.first, LOGTYPE_WARN, ("(" + std::to_string(Dropped) + " log lines dropped)").c_str());
        for (const CLogQueue::Line& Line : Lines)
            Log(Session.first, Line.first, Line.second.c_str());
    }
}

void CRConServer::ProcessSubscribe(ConnectionId Connection, tSession& Session)
{
    if (!Session.m_bAuthenticated)
    {
        Log(Connection, LOGTYPE_ERROR, "Not authenticated");
        return;
    }
    Session.m_bSubscribed = true;
    // A new subscriber's first state carries the whole chart history; the once-a-second pushes
    // carry whatever the caller built.
    if (m_StateSource)
        SendState(Connection, m_StateSource(true));
}

void CRConServer::OnPlayerConnect(ConnectionId Connection)
{
    tSession& Session = m_Sessions[Connection];
    Session.m_Address = GetAddress(Connection);
    // The login deadline in CloseLateLogins counts from this moment, read from the replaceable
    // clock.
    Session.m_OpenedMs = m_pClock();
}

void CRConServer::OnPlayerDisconnect(ConnectionId Connection)
{
    m_Sessions.erase(Connection);
}

void CRConServer::Poll()
{
    // Order matters: frames handled first may submit checks, finished checks are answered next,
    // and the deadline sweep runs after, skipping connections whose check is still running.
    UpdateNetwork();
    FinishChecks();
    CloseLateLogins();
    ForwardLog();
}

void CRConServer::Log(ConnectionId Connection, eLogType Type, const char* pszText)
{
    Packet Message(RCON_PACKET_LOG);
    CBinaryWriter Writer(&Message);
    Writer.WriteUInt8(static_cast<uint8_t>(Type));
    Writer.WriteString(pszText);
    SendPacket(Connection, &Message);
}

void CRConServer::Auth(ConnectionId Connection, bool bAccepted)
{
    Packet Message(RCON_PACKET_AUTH_RESULT);
    CBinaryWriter(&Message).WriteUInt8(bAccepted ? 1 : 0);
    SendPacket(Connection, &Message);
}

void CRConServer::ProcessPacket(ConnectionId Connection, uint32_t Id, Stream* pPayload)
{
    auto Found = m_Sessions.find(Connection);
    if (Found == m_Sessions.end())
        return; // closed (or closed by us) since the frame was queued
    if (Id == RCON_PACKET_AUTH)
        ProcessAuth(Connection, Found->second, pPayload);
    else if (Id == RCON_PACKET_COMMAND)
        ProcessCommand(Connection, Found->second, pPayload);
    else if (Id == RCON_PACKET_SUBSCRIBE)
        ProcessSubscribe(Connection, Found->second);
}

void CRConServer::ProcessAuth(ConnectionId Connection, tSession& Session, Stream* pPayload)
{
    bool bRead = false;
    std::string Password = ReadText(pPayload, bRead);
    uint64_t WaitMs = 0;
    // A refusal here counts towards kMaxFailures for the connection but adds no failure to the
    // address's backoff.
    if (Session.m_bChecking || !m_Backoff.MayTry(Session.m_Address, m_pClock(), WaitMs))
        return Refuse(Connection, Session); // unchecked: guessing stays slow whatever the number of connections
    // No password configured, or a check the checker will not take, counts as a failed login of
    // the address at once.
    if (!m_Password.HasPassword() || !m_Checker.Submit(Connection, m_Password, std::move(Password)))
    {
        m_Backoff.Fail(Session.m_Address, m_pClock());
        CLogThrottle::Remote().Log(Session.m_Address.c_str(), LOGTYPE_WARN, "RCon: failed login from %s",
                                   Session.m_Address.c_str());
        return Refuse(Connection, Session);
    }
    Session.m_bChecking = true;
    // The address is kept apart from the session, since the connection may close before the check
    // ends and the backoff must still learn the result.
    m_Checking[Connection] = Session.m_Address;
}

void CRConServer::FinishChecks()
{
    for (const CPasswordChecker::tResult& Result : m_Checker.TakeResults())
    {
        const std::string Address = m_Checking[Result.m_Ticket];
        m_Checking.erase(Result.m_Ticket);
        // The address's backoff learns the result even when the connection has closed in the
        // meantime.
        if (Result.m_bAccepted)
            m_Backoff.Succeed(Address);
        else
        {
            m_Backoff.Fail(Address, m_pClock());
            CLogThrottle::Remote().Log(Address.c_str(), LOGTYPE_WARN,
                                       "RCon: failed login from %s (%u in a row from that address)", Address.c_str(),
                                       m_Backoff.GetFailures(Address));
        }
        auto Found = m_Sessions.find(Result.m_Ticket);
        if (Found == m_Sessions.end())
            continue; // closed while its check ran
        Found->second.m_bChecking = false;
        if (Result.m_bAccepted)
            LogIn(Result.m_Ticket, Found->second);
        else
            Refuse(Result.m_Ticket, Found->second);
    }
}

void CRConServer::LogIn(ConnectionId Connection, tSession& Session)
{
    // Only the first login takes an operator slot; a connection already logged in that logs in
    // again keeps its place.
    if (!Session.m_bAuthenticated && !Establish(Connection))
    {
        Context::LogWarn("RCon: refused the login of %s: %zu operators are logged in already",
                         Session.m_Address.c_str(), kMaxSessions);
        Auth(Connection, false);
        // The session goes before the close, so frames still queued for this connection are
        // dropped by ProcessPacket.
        m_Sessions.erase(Connection);
        CloseConnection(Connection);
        return;
    }
    Session.m_bAuthenticated = true;
    Auth(Connection, true);
    Context::Log("RCon: %s logged in (connection %llu)", Session.m_Address.c_str(),
                 static_cast<unsigned long long>(Connection));
}

void CRConServer::Refuse(ConnectionId Connection, tSession& Session)
{
    Auth(Connection, false);
    // With kMaxFailures at 10, the tenth refusal makes the count 10, which is not below 10, so
    // that refusal closes the connection.
    if (++Session.m_Failures < kMaxFailures)
        return;
    CLogThrottle::Remote().Log(Session.m_Address.c_str(), LOGTYPE_WARN,
                               "RCon: closed the connection from %s after %d failed logins", Session.m_Address.c_str(),
                               kMaxFailures);
    m_Sessions.erase(Connection);
    CloseConnection(Connection);
}

void CRConServer::CloseLateLogins()
{
    const uint64_t Now = m_pClock();
    for (auto It = m_Sessions.begin(); It != m_Sessions.end();)
    {
        const tSession& Session = It->second;
        // Logged-in connections and ones waiting on a check are kept. With kLoginDeadlineMs at
        // 5000, a connection opened at 1000 ms is closed at the first pass at or after 6000 ms.
        if (Session.m_bAuthenticated || Session.m_bChecking || Now - Session.m_OpenedMs < kLoginDeadlineMs)
        {
            ++It;
            continue;
        }
        CLogThrottle::Remote().Log(Session.m_Address.c_str(), LOGTYPE_WARN,
                                   "RCon: closed the connection from %s: no login within %llu seconds",
                                   Session.m_Address.c_str(), static_cast<unsigned long long>(kLoginDeadlineMs / 1000));
        CloseConnection(It->first);
        // erase hands back the next entry, so the loop goes on without touching the removed one.
        It = m_Sessions.erase(It);
    }
}

void CRConServer::ProcessCommand(ConnectionId Connection, const tSession& Session, Stream* pPayload)
{
    if (!Session.m_bAuthenticated)
    {
        Log(Connection, LOGTYPE_ERROR, "Not authenticated");
        return;
    }
    bool bRead = false;
    const std::string Line = ReadText(pPayload, bRead);
    // A payload that cannot be read is neither logged nor run; the logger is still pushed and
    // popped.
    if (bRead)
        Context::Log("admin %s ran: %s", Session.m_Address.c_str(), Line.c_str());
    CRConLogger Logger(this, Connection);
    // Replies go to this connection only while the logger is pushed; it lives on the stack, so the
    // pop below must run before this method returns.
    m_pCommands->PushLogger(&Logger);
    if (bRead && !m_pCommands->ConsoleCommand(Line.c_str(), m_pConsole, true))
    {
        // For "kick 3" the command named is "kick"; a line with no space gives npos, and the whole
        // line is named.
        const std::string Command = Line.substr(0, Line.find(' '));
        const std::string Text =
            "'" + Command + "' is not recognized as an internal or external command, operable program or batch file.";
        Logger.Log(LOGTYPE_WARN, Text.c_str());
    }
    m_pCommands->PopLogger();
}
