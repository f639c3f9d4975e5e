// CBaseServer: construction, loading the configuration, start-up and shutdown.
#include "Server/App/BaseServer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "Engine/ElementChunk.h"
#include "Engine/LogThrottle.h"
#include "Engine/OS.h"
#include "Engine/StandardStream.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Scripting/DumpDocumentationCommandHandler.h"
#include "Scripting/ResourceCommands.h"
#include "Server/App/OperatorCommands.h"
#include "Server/App/ConsoleInput.h"
#include "Server/App/ServerCommands.h"
#include "Server/App/ServerConfiguration.h"
#include "Server/App/StartupCommandFile.h"

using namespace Tarnwell3D;

// Members are built in declaration order, so m_Network, m_Machines and m_Scripting already exist
// when m_ResourceMgr receives their addresses.
CBaseServer::CBaseServer(Context* pContext, CNetSystem* pTransport)
    : m_pContext(pContext), m_Network(*this, pTransport), m_Scripting(pContext),
      m_ResourceMgr(&pContext->GetFileSystem(), &m_Scripting, &m_Network)
{
    AddServerEvents();
    AddServerCommands();
}

// The input thread goes first so no new line is queued, and the network stops before the resources
// are cleared.
CBaseServer::~CBaseServer()
{
    m_pInputThread.reset();
    m_Network.StopNetwork(); // no transport event may reach a half-destroyed server
    m_ResourceMgr.ClearAllResources();
    // Slots are removed from the last index down to 0.
    for (int Index = CNetMachines::kSlotCount - 1; Index >= 0; --Index)
        m_Machines.RemoveMachine(Index);
}

void CBaseServer::AddServerCommands()
{
    CCommandHandlers& Commands = m_ResourceMgr.GetCommandHandlers();
    Commands.SetPassClient(true);
    Commands.AddCommandHandler(new CSayCommandHandler(this), "say");
    Commands.AddCommandHandler(new CExitCommandHandler(this), "quit");
    Commands.AddCommandHandler(new CExitCommandHandler(this), "exit");
    Commands.AddCommandHandler(new CDumpDocumentationCommandHandler(&m_ResourceMgr), "dumpdoc");
    AddResourceCommands(&m_ResourceMgr);
    Commands.AddUnhandledCmdProc(new CUnhandledCommandHandler2(&Commands));
    m_ResourceMgr.RegisterFunctions();
    AddOperatorCommands(&Commands, this, &m_Monitor);
    m_ResourceMgr.GetKeyBinds().SetPassClient(true);
}

CNetMachine* CBaseServer::NewMachine()
{
    return new CNetMachine(&m_Machines, nullptr);
}

void CBaseServer::CreateConsoleClient()
{
    // Adopt takes the first reference NewMachine returns; this Strong drops it at the end, so the
    // record then lives on only through what AddMachine keeps.
    Strong<CNetMachine> pConsole = Strong<CNetMachine>::Adopt(NewMachine());
    pConsole->SetName("Console");
    pConsole->SetAdministrator(true);
    pConsole->SetConsole(true);
    pConsole->SetGame(m_Settings.m_GameId);
    pConsole->SetGameName(m_Settings.m_GameName.c_str());
    // Storing at kConsoleIndex is what makes GetConsoleClient stop returning null.
    m_Machines.AddMachine(CNetMachines::kConsoleIndex, pConsole.Get(), nullptr);
}

bool CBaseServer::LoadConfig(const char* pszPath)
{
    // The messages name server.xml whatever path was given: operators know the file by that name.
    Strong<Stream> pFile = Strong<Stream>::Adopt(CStandardStream::Open(pszPath, "rb"));
    if (pFile.Get() == nullptr)
    {
        Context::LogError("I can't start because server.xml doesn't exist...");
        return false;
    }
    // The tree is freed when LoadConfig returns, so ParseConfig must not keep the
    // CServerConfiguration or anything read through it beyond its own call.
    std::unique_ptr<CElementChunk> pRoot(CElementChunk::Load(pFile.Get(), "server.xml"));
    if (pRoot == nullptr)
    {
        Context::LogError("I can't start because server.xml failed to parse...");
        return false;
    }
    return ParseConfig(CServerConfiguration(pRoot.get()));
}

bool CBaseServer::StartServer()
{
    Context::Log("Server is starting...");
    CLogThrottle::Remote().Clear(); // another server may have run in this process before
    Context::Log(m_Settings.m_bMultithreaded ? "Multithreading: enabled" : "Multithreading: disabled");
    m_TimeManager.Initialise();

    // The transport capacity is the player limit plus kRefusalMargin: 32 players gives 96
    // connections. The cast comes before the addition, so the sum is done in size_t.
    if (!m_Network.InitAsServer(m_Settings.m_Port, m_Settings.m_BindIP.c_str(), m_Settings.m_bMultithreaded,
                                static_cast<size_t>(m_Settings.m_MaxPlayers) + kRefusalMargin))
    {
        Context::LogError("Failed to start the server!");
        return false;
    }
    Context::Log("Server is now listening on port %hu max players %d...", m_Settings.m_Port,
                 static_cast<int>(m_Settings.m_MaxPlayers));
    // The limit is configured in KiB; 512 becomes 524288 bytes, multiplied in size_t.
    m_Network.GetNetSystem()->SetPeerSendLimit(static_cast<size_t>(m_Settings.m_ClientQueueLimitKiB) * 1024);
    if (CNetObjectMgr* pManager = GetElementManager())
        pManager->SetSyncDistanceBands(m_Settings.m_bSyncDistanceBands);

    if (m_Settings.m_bRCon)
    {
        // Its listener serves the web folder too; with a bind address it listens there only.
        m_RConServer.SetPassword(m_Settings.m_RConPassword);
        StartWebConsole();
        // PrepareRoot runs even when the HTTP server is off, because the remote console's listener
        // serves the web folder.
        if (!m_HttpServer.PrepareRoot() || !m_RConServer.Start(m_Settings.m_BindIP, m_Settings.m_RConPort))
        {
            Context::LogError("Failed to start the RCon server!");
            return false;
        }
    }
    if (m_Settings.m_bHttpServer && !m_HttpServer.StartServer(m_Settings.m_BindIP.c_str(), m_Settings.m_HttpPort))
    {
        Context::LogError("Failed to start the HTTP server!");
        return false;
    }
    // The ban list receives both the monotonic tick count and the wall-clock milliseconds.
    m_BanList.Load(OS::GetTicks(), CBanList::GetUnixMilliseconds());
    CreateConsoleClient();
    // The console client has to exist before the remote console is given it, since
    // GetConsoleClient reads null until then.
    m_RConServer.SetConsoleClient(GetConsoleClient());
    // All classes are defined before any resource is refreshed or started.
    if (!m_Scripting.DefineAllClasses())
    {
        Context::LogError("Unable to define all classes");
        return false;
    }
    m_ResourceMgr.RefreshResources(false);
    StartInitialResources();
    if (m_Settings.m_bResourceWatch)
        m_pResourceWatcher =
            std::make_unique<CResourceWatcher>(&m_ResourceMgr, OS::GetExecutableFolder() + "resources");
    // OnServerStart fires last, after the initial resources have had their start.
    m_Events.m_pServerStart->Trigger();
    return true;
}

void CBaseServer::StartInitialResources()
{
    Context::Log("Starting resources...");
    // A missing resource and a failed Start both fall through to the increment; only success skips
    // it with continue. With 5 listed, 1 missing and 1 failing, the log says "3/5 Resources
    // loaded, 2 failed" as a warning.
    const int Listed = static_cast<int>(m_ResourcesToStart.size());
    int Failed = 0;
    for (const std::string& Name : m_ResourcesToStart)
    {
        Strong<CResource> pResource = m_ResourceMgr.FindResourceByName(Name.c_str());
        if (pResource.Get() == nullptr)
            Context::LogError("Error loading resource %s: resource not found!", Name.c_str());
        else if (!pResource->Start())
            Context::LogError("Error loading resource %s!", Name.c_str());
        else
            continue;
        ++Failed;
    }
    Context::LogMessage(Failed == 0 ? LOGTYPE_INFO : LOGTYPE_WARN, "%i/%i Resources loaded, %i failed", Listed - Failed,
                        Listed, Failed);
    // Once cleared, GetResourcesToStart returns an empty list.
    m_ResourcesToStart.clear();
}

void CBaseServer::RunStartupCommandFile()
{
    Strong<Stream> pFile = Strong<Stream>::Adopt(m_pContext->GetFileSystem().Open("/commandline.txt", false));
    // Each line runs through ConsoleCommand, that is, as the console client.
    if (pFile.Get() != nullptr)
        ReadStartupCommands(pFile.Get(), [this](const std::string& Line) { ConsoleCommand(Line); });
}

void CBaseServer::ConsoleCommand(const std::string& Line)
{
    GetCommandHandlers().ConsoleCommand(Line.c_str(), GetConsoleClient(), true);
}

bool CBaseServer::StartInputThread()
{
    // The callback runs on the input thread, so it only queues the line through QueueConsoleLine.
    m_pInputThread.reset(
        new CConsoleInput(STDIN_FILENO, [this](const std::string& Line) { QueueConsoleLine(Line.c_str()); }));
    if (m_pInputThread->Start())
        return true;
    // After a failed start the pointer is left null, and the later resets in ShutDown and the
    // destructor do nothing.
    m_pInputThread.reset();
    return false;
}

void CBaseServer::QueueConsoleLine(const char* pszLine)
{
    // The copy outlives the caller's buffer, and m_ConsoleInput frees it with free. When strdup
    // fails, the line is dropped.
    if (char* pszCopy = strdup(pszLine))
        m_ConsoleInput.Push(pszCopy);
}

void CBaseServer::ShutDown()
{
    m_pInputThread.reset(); // polls with a timeout, so it ends within one poll
    Context::Log("Server shutting down...");
    // Lines still queued are discarded unread.
    m_ConsoleInput.Clear();
    m_Masterlist.Stop();
    m_RConServer.StopServer();
    m_ResourceMgr.ClearAllResources(); // scripts may still send their goodbyes
    m_HttpServer.StopServer();
    // The network stops last, after everything that might still send.
    m_Network.StopNetwork();
}

void CBaseServer::RequestStop()
{
    // The flag is set before the signal, so a thread woken by the signal already sees m_bQuit as
    // true.
    m_bQuit = true;
    m_StopSignal.Signal();
}

void CBaseServer::SetRule(const char* pszName, const char* pszValue)
{
    // Names are compared exactly, including case, so a rule is updated in place and keeps its
    // position; only a name not yet present is appended.
    for (tRule& Rule : m_Rules)
    {
        if (Rule.m_Name == pszName)
        {
            Rule.m_Value = pszValue;
            return;
        }
    }
    m_Rules.push_back(tRule{pszName, pszValue});
}
