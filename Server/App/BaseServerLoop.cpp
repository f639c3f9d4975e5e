// CBaseServer: the main loop, the server's only scheduler.
#include <cstring>

#include "Engine/OS.h"
#include "Engine/PassTimings.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Server/App/BaseServer.h"
#include "Server/App/Deadline.h"

using namespace Tarnwell3D;

void CBaseServer::MainLoop()
{
    // Between passes the loop waits on the network, never anywhere else: an idle server makes
    // about 20 passes a second, a busy one about 200.
    for (;;)
    {
        // Whatever was logged before this pass reaches the file now, so a kill loses at most one
        // pass of information lines (warnings and errors are written at once).
        m_pContext->GetFileLog().Flush();
        if (!OnFrame())
            break;
        RunConsoleInput();
        AfterPass();
        ServiceNetworkUntil(OS::GetTicks() + (GetConnectedClients() > 0 ? kBusySleepMs : kIdleSleepMs));
    }
}

void CBaseServer::ServiceNetworkUntil(uint64_t PassTime)
{
    // Datagrams are read as soon as they arrive, so a burst never waits in the socket's buffer
    // for the next pass; the next pass starts no later than the sync deadline.
    if (GetConnectedClients() > 0 && m_Settings.m_SyncMethod == SYNC_METHOD_INTERVAL && m_NextSyncTime < PassTime)
        PassTime = m_NextSyncTime;
    for (uint64_t Now = OS::GetTicks(); Now < PassTime && !m_bQuit && !m_StopSignal.IsSignalled(); Now = OS::GetTicks())
    {
        m_Network.GetNetSystem()->WaitForTraffic(static_cast<uint32_t>(PassTime - Now));
        CLockable::CLock Guard(m_Lock);
        m_Network.UpdateNetwork();
    }
}

void CBaseServer::RunConsoleInput()
{
    m_ConsoleInput.Pump();
    for (size_t i = 0; i < m_ConsoleInput.Count(); ++i)
    {
        const char* pszLine = static_cast<const char*>(m_ConsoleInput.GetEvent(i));
        const size_t Length = strlen(pszLine); // the line feed the console keeps counts
        if (Length > 0 && Length <= kMaxConsoleLine)
            ConsoleCommandOnly(pszLine);
    }
    m_ConsoleInput.Flush();
}

void CBaseServer::ConsoleCommandOnly(const char* pszLine)
{
    GetCommandHandlers().ConsoleCommandOnly(pszLine, GetConsoleClient(), true);
}

bool CBaseServer::OnFrame()
{
    CLockable::CLock Guard(m_Lock);
    CPassScope Pass(m_Monitor.GetPassTimings());
    m_TimeManager.Process();
    const uint64_t Now = OS::GetTicks();
    Pass.Mark(PASS_OTHER);
    m_ResourceMgr.GetEventHandlers().ProcessLatentEvents();
    m_ResourceMgr.GetTimerHandlers().Process(m_TimeManager.GetFrameTimeInfo().m_fFrameTime);
    m_ResourceMgr.StopResourcesOverMemoryBudget();
    Pass.Mark(PASS_SCRIPTS);
    m_HTTPMgr.Process();
    if (m_Settings.m_bRCon)
        m_RConServer.Poll();
    Pass.Mark(PASS_NETWORK);

    // The pass that sees a stop request has run the script timers but touches the network no more.
    if (m_bQuit || m_StopSignal.IsSignalled())
        return false;

    m_Network.UpdateNetwork();
    if (m_Settings.m_bServerBrowser)
        m_Masterlist.Pulse(static_cast<float>(m_TimeManager.GetFrameTimeInfo().m_fFrameTime));
    Pass.Mark(PASS_NETWORK);
    if (GetConnectedClients() > 0)
    {
        if (TakeDeadline(m_NextStreamingTime, Now, m_Settings.m_StreamInterval))
            UpdateStreaming();
        Pass.Mark(PASS_STREAMING);
        if (m_Settings.m_SyncMethod == SYNC_METHOD_INTERVAL)
            SendAllSync();
        Pass.Mark(PASS_SYNC);
    }
    OnProcess(&m_TimeManager.GetFrameTimeInfo());
    Pass.Mark(PASS_SCRIPTS);
    UpdateQueryResponse();
    return true;
}

void CBaseServer::UpdateStreaming()
{
    if (CNetObjectMgr* pManager = GetElementManager())
        pManager->UpdateStreaming();
}

void CBaseServer::SendAllSync()
{
    if (!TakePacedDeadline(m_NextSyncTime, OS::GetTicks(), m_Settings.m_SyncInterval))
        return;
    if (CNetObjectMgr* pManager = GetElementManager())
        pManager->SendAllSync(m_Settings.m_SyncPriority, m_Settings.m_SyncFlags);
}
