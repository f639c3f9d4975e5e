// CRConServer: the remote console. Operators connect over WebSocket, log in with the password of
// server.xml (bcrypt), then run console lines; what the commands reply goes back to that
// connection only. Frames are queued by CivetWeb's threads and handled in Poll() on the main
// thread, inside the server's pass. Password checks run on a thread of their own and their answers
// are sent in a later pass. A connection must log in within kLoginDeadlineMs; each address waits
// longer after each failed login (doubling), and a connection is closed after kMaxFailures
// refusals; the password is never logged or sent back. A logged-in connection that subscribes (the
// web console) is then sent every log line and, once a second, the server's state. Owned by the
// server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "Engine/AddressBackoff.h"
#include "Engine/LogQueue.h"
#include "Engine/LogType.h"
#include "Engine/PasswordChecker.h"
#include "Engine/SecurePassword.h"
#include "Network/WebConnection.h"

class CHttpServer;

namespace Tarnwell3D
{
class CBaseObject;
class CCommandHandlers;
} // namespace Tarnwell3D

enum eRConPacket : uint32_t
{
    RCON_PACKET_COMMAND = 1,     // operator to server: string, one console line
    RCON_PACKET_AUTH = 2,        // operator to server: string, the password
    RCON_PACKET_LOG = 1,         // server to operator: uint8 level, string text
    RCON_PACKET_AUTH_RESULT = 2, // server to operator: uint8, 1 accepted, 0 refused
    RCON_PACKET_SUBSCRIBE = 3,   // operator to server: no payload; log lines and state follow
    RCON_PACKET_STATE = 3,       // server to operator: string, the server's state as JSON
};

class CWebConsole;

class CRConServer : public WebConnection
{
public:
    // Logged-in operators at once; connections not logged in yet are capped per address apart.
    static constexpr size_t kMaxSessions = 8;
    static constexpr size_t kMaxPendingPerAddress = 2;
    static constexpr size_t kMaxPending = 8;
    static constexpr uint64_t kLoginDeadlineMs = 5000;
    static constexpr int kMaxFailures = 10;
    using Clock = uint64_t (*)();

    // Both are borrowed and outlive the remote console. Commands run as pConsole (may be null).
    CRConServer(Tarnwell3D::CCommandHandlers* pCommands, CHttpServer* pHttp);
    ~CRConServer() override;

    void SetPassword(const Tarnwell3D::CSecurePassword& Password) { m_Password = Password; }
    void SetConsoleClient(Tarnwell3D::CBaseObject* pConsole) { m_pConsole = pConsole; }
    // Served on the listener's plain HTTP requests before the web folder; borrowed, may be null.
    void SetWebConsole(const CWebConsole* pWebConsole) { m_pWebConsole = pWebConsole; }
    // Builds the state a subscriber receives: with the whole chart history when true.
    using StateSource = std::function<std::string(bool bWithHistory)>;
    void SetStateSource(StateSource Source) { m_StateSource = std::move(Source); }
    // Tests replace the millisecond clock the login limits read.
    void SetClock(Clock pClock) { m_pClock = pClock; }

    // Listens on the address (every interface when empty) and port; false when it cannot.
    bool Start(const std::string& Address, uint16_t Port);
    // One pass: handles every queued open, frame and close, answers the finished password checks,
    // closes the connections past their login deadline, then sends subscribers the lines logged
    // since the last pass. Main thread.
    void Poll();
    bool HasSubscribers() const;
    // Sends the state to every subscriber.
    void PushState(const std::string& Json);

    void Log(ConnectionId Connection, Tarnwell3D::eLogType Type, const char* pszText);
    void Auth(ConnectionId Connection, bool bAccepted);

protected:
    void ProcessPacket(ConnectionId Connection, uint32_t Id, Tarnwell3D::Stream* pPayload) override;
    void OnPlayerConnect(ConnectionId Connection) override;
    void OnPlayerDisconnect(ConnectionId Connection) override;
    int OnHttpRequest(mg_connection* pConnection) override;

private:
    struct tSession
    {
        std::string m_Address;
        uint64_t m_OpenedMs = 0;
        bool m_bAuthenticated = false;
        bool m_bChecking = false; // a password check of this connection is running
        int m_Failures = 0;
        bool m_bSubscribed = false;
    };

    void ProcessAuth(ConnectionId Connection, tSession& Session, Tarnwell3D::Stream* pPayload);
    void ProcessCommand(ConnectionId Connection, const tSession& Session, Tarnwell3D::Stream* pPayload);
    // Answers the password checks that have finished.
    void FinishChecks();
    void LogIn(ConnectionId Connection, tSession& Session);
    // Refuses a login: the answer, the count, and the close after kMaxFailures.
    void Refuse(ConnectionId Connection, tSession& Session);
    void CloseLateLogins();
    void ProcessSubscribe(ConnectionId Connection, tSession& Session);
    void SendState(ConnectionId Connection, const std::string& Json);
    void ForwardLog();

    Tarnwell3D::CCommandHandlers* m_pCommands;
    CHttpServer* m_pHttp;
    Tarnwell3D::CBaseObject* m_pConsole = nullptr;
    Tarnwell3D::CSecurePassword m_Password;
    Clock m_pClock;
    std::unordered_map<ConnectionId, tSession> m_Sessions;    // only while the connection is open
    std::unordered_map<ConnectionId, std::string> m_Checking; // address of each running check
    Tarnwell3D::CAddressBackoff m_Backoff;
    const CWebConsole* m_pWebConsole = nullptr;
    StateSource m_StateSource;
    Tarnwell3D::CLogQueue m_LogQueue;       // the log tap while the listener runs
    Tarnwell3D::CPasswordChecker m_Checker; // last: its thread stops before the rest goes
};
