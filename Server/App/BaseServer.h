// CBaseServer: the game-independent server application: configuration, start-up, the main loop and
// shutdown. One instance per process (a CGTAServer), built and driven by the entry on the main thread.
// Lifecycle: constructed -> LoadConfig -> ApplyCommandLine -> StartServer -> StartInitialResources ->
// RunStartupCommandFile -> MainLoop -> ShutDown -> destroyed. Only RequestStop, GetStopSignal and
// QueueConsoleLine may be used from other threads (the stop signal also from the interrupt handler);
// everything else belongs to the main thread.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Context.h"
#include "Engine/Lockable.h"
#include "Engine/OS.h"
#include "Engine/PumpedEventLoop.h"
#include "Engine/RateLimiter.h"
#include "Engine/SecurePassword.h"
#include "Engine/Signalable.h"
#include "Engine/TimeManager.h"
#include "Multiplayer/NetMachines.h"
#include "Server/Services/BanList.h"
#include "Multiplayer/HTTPMgr.h"
#include "Network/HttpServer.h"
#include "Server/Session/PacketRouter.h"
#include "Scripting/Scripting.h"
#include "Server/Services/CVarSystem.h"
#include "Server/Services/MasterlistAnnouncer.h"
#include "Server/App/NetGamesList.h"
#include "Server/Services/RConServer.h"
#include "Scripting/ResourceWatcher.h"
#include "Server/App/ServerMonitor.h"
#include "Server/Services/WebConsole.h"
#include "Server/App/ServerResourceMgr.h"
#include "Server/Services/ServerSettings.h"
#include "Server/Services/SkylarkGameProtocolHandler.h"

class CCommandLineOptions;
class CConsoleInput;
class CServerConfiguration;

class CBaseServer : public IPacketSink, public IListingHost
{
public:
    struct tRule
    {
        std::string m_Name;
        std::string m_Value;
    };

    static constexpr const char* kVersion = "1.6.1";
    // Milliseconds the main loop sleeps after a pass, with and without connected clients.
    static constexpr unsigned kBusySleepMs = 5;
    // Transport connections beyond the player limit, for clients being refused or still silent.
    static constexpr size_t kRefusalMargin = 64;
    static constexpr unsigned kIdleSleepMs = 50;
    // Longer console lines (line feed included) are dropped unread.
    static constexpr size_t kMaxConsoleLine = 255;
    // The colour field of a player's chat line: clients colour it themselves.
    static constexpr uint32_t kPlayerChatColour = 1;
    // Chat lines and commands a client may send a second (`chatrate`); 0 turns the limit off.
    static constexpr int32_t kDefaultChatRate = 5;
    static constexpr int32_t kMaxChatRate = 1000;

    // The context is borrowed and must outlive the server; the transport is owned from here on.
    // The script engines are installed by whoever composes the server (ComposeServer).
    CBaseServer(Tarnwell3D::Context* pContext, CNetSystem* pTransport);
    ~CBaseServer() override;

    // Reads the configuration file (a path relative to the working directory). False, after logging
    // why, when it is missing, holds no document or is refused by ParseConfig.
    bool LoadConfig(const char* pszPath);
    // Reads every general setting; false (after logging the reason) stops start-up. What was read
    // before the failing key stays in place.
    virtual bool ParseConfig(const CServerConfiguration& Config);
    // Applies the command-line overrides that were given, each checked as its server.xml key is,
    // with the same messages. False (after logging the reason) stops start-up.
    bool ApplyCommandLine(const CCommandLineOptions& Options);
    // Opens the game port and the configured services, then starts the configured resources.
    // False, after logging the reason, when the server cannot run.
    bool StartServer();
    // Runs each line of "/commandline.txt" (the program's folder or the built-in archive) as a
    // console command; a missing file is no failure.
    void RunStartupCommandFile();
    // Starts "InputThread", which queues the lines typed at the console; false when it cannot start.
    bool StartInputThread();
    // Runs passes until a stop is requested.
    void MainLoop();
    // One pass of the server's work, under the server lock; false when the loop must end.
    bool OnFrame();
    void ShutDown();

    // Server-browser queries from the transport, possibly on the network thread.
    bool ReceiveDatagram(CNetSocket* pSocket) override;
    // The packet router: the transport, the peers and sending to them.
    CPacketRouter& GetNetwork() { return m_Network; }

    // Queues a line typed at the console, line feed included; any thread. The main loop runs it after
    // the pass in which it arrived.
    void QueueConsoleLine(const char* pszLine);
    // Runs one command line as the console, as a script or the start-up file would ("/dumpdoc").
    virtual void ConsoleCommand(const std::string& Line);

    // A chat line from a client (or "say"): OnPlayerChat, then the log and every peer, unless a
    // script refused it. Nothing happens without a client; the text ends at its first zero byte.
    void UserChat(CNetMachine* pClient, const char* pszText, size_t Length);
    // A slash command from a client: OnPlayerCommand, then (unless a script prevented it and when the
    // parameters are at most 255 bytes up to their first zero) the command registry, trusted when
    // the client is an administrator.
    void PlayerCommand(CNetMachine* pClient, const std::string& Name, const std::string& Parameters);
    // Whether the client may send one more chat line or command now (`chatrate` a second, bursts of
    // twice that); when not, the line is dropped and a throttled warning names the client.
    bool TakeChatAllowance(CNetMachine* pClient);
    // The client's slot starts afresh for its next owner.
    void ForgetChatAllowance(int32_t Slot) { m_ChatAllowance.Reset(static_cast<size_t>(Slot)); }
    // PACKET_CHAT to one client, or to every peer when pClient is null; never to the console.
    void SendChat(CNetMachine* pClient, const char* pszText, size_t Length, uint32_t Colour);
    // PACKET_CHAT to every client but pClient (and the console).
    void SendChatExcept(CNetMachine* pClient, const char* pszText, size_t Length, uint32_t Colour);

    Tarnwell3D::CScripting& GetScripting() { return m_Scripting; }
    CServerResourceMgr& GetResourceMgr() { return m_ResourceMgr; }
    Tarnwell3D::CCommandHandlers& GetCommandHandlers() { return m_ResourceMgr.GetCommandHandlers(); }
    // The operator's own client record in the last slot; null before start-up made it.
    CNetMachine* GetConsoleClient() { return m_Machines.GetMachine(CNetMachines::kConsoleIndex); }

    // The stop request: safe from any thread. The interrupt handler only signals GetStopSignal().
    void RequestStop();
    Tarnwell3D::Signalable& GetStopSignal() { return m_StopSignal; }

    // Store at most 63 bytes (up to a zero byte) and tell every peer and the server listing.
    void SetServerName(const char* pszName, size_t Length);
    void SetGameMode(const char* pszGameMode, size_t Length);

    // Replaces the value of the rule named exactly so, or appends the rule.
    void SetRule(const char* pszName, const char* pszValue);
    const std::vector<tRule>& GetRules() const { return m_Rules; }
    CVarSystem& GetCVars() { return m_CVars; }

    // Everything server.xml and the command line set; complete once start-up has begun.
    const tServerSettings& GetSettings() const override { return m_Settings; }
    // What scripts may change at run time.
    const std::string& GetServerName() const override { return m_ServerName; }
    const std::string& GetGameMode() const override { return m_GameMode; }
    const std::vector<std::string>& GetResourcesToStart() const { return m_ResourcesToStart; }
    const Tarnwell3D::CSecurePassword& GetPassword() const { return m_Password; }
    bool HasPassword() const override { return m_Password.HasPassword(); }
    // The join password, hashed as the configured one is; null or empty removes it.
    void SetPassword(const char* pszPassword);
    // Connected clients, the console not counted.
    uint64_t GetConnectedClients() const override { return static_cast<uint64_t>(m_Machines.GetPlayerCount()); }
    CNetMachines& GetMachines() override { return m_Machines; }
    CBanList& GetBanList() { return m_BanList; }
    CHTTPMgr& GetHTTPMgr() { return m_HTTPMgr; }
    CMasterlistAnnouncer& GetMasterlist() { return m_Masterlist; }
    // The server lock the main loop holds during a pass; whoever touches the server from another
    // thread (tests driving a running server) takes it too.
    Tarnwell3D::CLockable& GetLock() { return m_Lock; }
    CServerMonitor& GetMonitor() { return m_Monitor; }
    // The element manager of the game, or null while the server has none.
    virtual CNetObjectMgr* GetElementManager() { return nullptr; }

protected:
    void StartInitialResources();
    // Replaces the snapshot queries are answered from; once per pass.
    void UpdateQueryResponse();
    // The server's events, each with its arguments. A true result of a cancellable one means a
    // script prevented the default.
    bool TriggerPlayerConnect(const char* pszAddress);
    void TriggerPlayerJoin(CNetMachine* pClient);
    void TriggerPlayerJoined(CNetMachine* pClient);
    void TriggerPlayerQuit(CNetMachine* pClient, uint32_t Reason);
    CNetGamesList& GetGames() { return m_Games; }
    // Runs one line typed at the console (a command without the leading "/").
    virtual void ConsoleCommandOnly(const char* pszLine);
    // Trigger OnPlayerChat and OnPlayerCommand; true when a script prevented the default.
    bool TriggerPlayerChat(CNetMachine* pClient, const char* pszText, size_t Length);
    bool TriggerPlayerCommand(CNetMachine* pClient, const std::string& Name, const std::string& Parameters);
    // A new client record of the game's class, with its first reference (adopt it).
    virtual CNetMachine* NewMachine();
    // Per-frame work: derived servers do theirs first, then the base triggers OnProcess.
    virtual void OnProcess(const Tarnwell3D::FrameTimeInfo* pFrameTime);
    // The streaming pass: creates and deletes elements for each joined client, then picks syncers.
    void UpdateStreaming();
    // Interval sync: once per sync interval, paced from the previous due time.
    void SendAllSync();
    // Handles network traffic as it arrives until the time of the next pass (milliseconds since
    // start-up) or a stop request.
    void ServiceNetworkUntil(uint64_t PassTime);

    Tarnwell3D::Context* m_pContext;
    tServerSettings m_Settings; // written only while the configuration is read
    CPacketRouter m_Network;
    Tarnwell3D::CLockable m_Lock;
    Tarnwell3D::TimeManager m_TimeManager;
    CNetMachines m_Machines{&m_Network};

private:
    void ReadLogSettings(const CServerConfiguration& Config);
    bool ReadNetworkSettings(const CServerConfiguration& Config);
    // The only ways the player limit and the remote-console port are set: false, after logging the
    // reason, for a limit outside 1 to 127 or an rconport equal to the httpport while rcon is on.
    bool SetMaxPlayers(int32_t MaxPlayers);
    bool CheckRConPort() const;
    bool ReadSyncSettings(const CServerConfiguration& Config);
    void ReadNamedPairs(const CServerConfiguration& Config);
    void ReadGame(const CServerConfiguration& Config);
    bool ReadStreaming(const CServerConfiguration& Config);
    void ReadModules(const CServerConfiguration& Config);
    void ReadResources(const CServerConfiguration& Config);
    // Puts the operator's own client record, "Console", in the last slot.
    void CreateConsoleClient();
    // Defines the server's events (OnPlayerConnect ... OnServerStart) in the event registry.
    void AddServerEvents();
    // Installs "say", "quit", "exit", the resource commands and the unknown-command reply.
    void AddServerCommands();
    // Runs the console lines queued since the last pass, outside the server lock.
    void RunConsoleInput();
    // Readies the web console and the metrics endpoint on the remote console's listener.
    void StartWebConsole();
    // After each pass: the monitor's sample, the web console's state, the resource watcher.
    void AfterPass();

    Tarnwell3D::CScripting m_Scripting;
    CServerResourceMgr m_ResourceMgr; // after the facade: its resources go first
    // The server's event types, owned by the event registry.
    struct tServerEvents
    {
        Tarnwell3D::CEventType* m_pPlayerConnect;
        Tarnwell3D::CEventType* m_pPlayerJoin;
        Tarnwell3D::CEventType* m_pPlayerJoined;
        Tarnwell3D::CEventType* m_pPlayerQuit;
        Tarnwell3D::CEventType* m_pPlayerChat;
        Tarnwell3D::CEventType* m_pPlayerCommand;
        Tarnwell3D::CEventType* m_pProcess;
        Tarnwell3D::CEventType* m_pServerStart;
    } m_Events;
    std::unique_ptr<CConsoleInput> m_pInputThread;
    Tarnwell3D::CPumpedEventLoop m_ConsoleInput{free}; // lines from strdup
    std::atomic<bool> m_bQuit{false};
    Tarnwell3D::Signalable m_StopSignal;

    std::string m_ServerName;
    std::string m_GameMode;
    Tarnwell3D::CSecurePassword m_Password;
    std::vector<std::string> m_ResourcesToStart;
    CVarSystem m_CVars;
    std::vector<tRule> m_Rules;
    CNetGamesList m_Games;
    Tarnwell3D::CRateLimiter m_ChatAllowance{CNetMachines::kSlotCount};

    CBanList m_BanList{Tarnwell3D::OS::GetExecutableFolder() + "banlist.txt"};
    CHTTPMgr m_HTTPMgr{m_pContext != nullptr ? m_pContext->GetUserAgent() : ""};
    CHttpServer m_HttpServer;
    CRConServer m_RConServer{&GetCommandHandlers(), &m_HttpServer};
    CSkylarkGameProtocolHandler m_QueryHandler;
    CMasterlistAnnouncer m_Masterlist{this};
    CServerMonitor m_Monitor{this};
    CWebConsole m_WebConsole;
    std::string m_MetricsToken;
    bool m_bResourceWatch = false;
    std::unique_ptr<Tarnwell3D::CResourceWatcher> m_pResourceWatcher;

    // Deadlines in 64-bit milliseconds since start-up, so they never wrap.
    uint64_t m_NextSyncTime = 0;
    uint64_t m_NextStreamingTime = 0;
};
