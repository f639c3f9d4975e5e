// CBaseServer: the main loop, the server's only scheduler.
#include <cstring>

#include "Engine/OS.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Server/BaseServer.h"
#include "Server/Deadline.h"

using namespace Tarnwell3D;

void CBaseServer::MainLoop()
{
    // Never blocks anywhere else: the sleep keeps an idle server at about 20 passes a second.
    for (;;)
    {
        // Whatever was logged before this pass reaches the file now, so a kill loses at most one
        // pass of information lines (warnings and errors are written at once).
        m_pContext->GetFileLog().Flush();
        if (!OnFrame())
            break;
        RunConsoleInput();
        OS::Delay(GetConnectedClients() > 0 ? kBusySleepMs : kIdleSleepMs);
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
    m_TimeManager.Process();
    const uint64_t Now = OS::GetTicks();
    m_ResourceMgr.GetEventHandlers().ProcessLatentEvents();
    m_ResourceMgr.GetTimerHandlers().Process(m_TimeManager.GetFrameTimeInfo().m_fFrameTime);
    m_HTTPMgr.Process();
    if (m_Settings.m_bRCon)
        m_RConServer.Poll();

    // The pass that sees a stop request has run the script timers but touches the network no more.
    if (m_bQuit || m_StopSignal.IsSignalled())
        return false;

    m_Network.UpdateNetwork();
    if (m_Settings.m_bServerBrowser)
        m_Masterlist.Pulse(static_cast<float>(m_TimeManager.GetFrameTimeInfo().m_fFrameTime));
    if (GetConnectedClients() > 0)
    {
        if (TakeDeadline(m_NextStreamingTime, Now, m_Settings.m_StreamInterval))
            UpdateStreaming();
        if (m_Settings.m_SyncMethod == SYNC_METHOD_INTERVAL)
            SendAllSync();
    }
    OnProcess(&m_TimeManager.GetFrameTimeInfo());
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
    if (!TakeDeadline(m_NextSyncTime, OS::GetTicks(), m_Settings.m_SyncInterval))
        return;
    if (CNetObjectMgr* pManager = GetElementManager())
        pManager->SendAllSync(m_Settings.m_SyncPriority, m_Settings.m_SyncFlags);
}
