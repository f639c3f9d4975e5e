// CBaseServer: the operator's side of each pass: the monitor's sample, the web console's state and
// page, and the resource watcher.
#include <string>

#include "Engine/Context.h"
#include "Server/App/BaseServer.h"
#include "Server/App/MonitorReports.h"

using namespace Tarnwell3D;

namespace
{
// A page that is drawing already gets the newest second; a new subscriber gets all ten minutes.
constexpr size_t kUpdateHistory = 1;
} // namespace

void CBaseServer::StartWebConsole()
{
    m_WebConsole.SetMetrics(m_Settings.m_MetricsToken, &m_Monitor);
    if (m_pContext != nullptr && m_WebConsole.LoadPage(m_pContext->GetFileSystem()))
    {
        const std::string Host = m_Settings.m_BindIP.empty() ? "127.0.0.1" : m_Settings.m_BindIP;
        Context::Log("Web console: http://%s:%hu/", Host.c_str(), m_Settings.m_RConPort);
    }
    if (!m_Settings.m_MetricsToken.empty())
        Context::Log("Metrics: http://%s:%hu/metrics (bearer token)",
                     m_Settings.m_BindIP.empty() ? "127.0.0.1" : m_Settings.m_BindIP.c_str(), m_Settings.m_RConPort);
    m_RConServer.SetWebConsole(&m_WebConsole);
    m_RConServer.SetStateSource(
        [this](bool bWithHistory)
        {
            return FormatConsoleState(m_Monitor.GetFigures(), m_Monitor.GetPlayers(), m_Monitor.GetResources(),
                                      m_Monitor.GetHistory(),
                                      bWithHistory ? CServerMonitor::kHistorySeconds : kUpdateHistory);
        });
}

void CBaseServer::AfterPass()
{
    CLockable::CLock Guard(m_Lock);
    if (m_pResourceWatcher)
        m_pResourceWatcher->Poll();
    if (!m_Monitor.AfterPass() || !m_Settings.m_bRCon || !m_RConServer.HasSubscribers())
        return;
    m_RConServer.PushState(FormatConsoleState(m_Monitor.GetFigures(), m_Monitor.GetPlayers(), m_Monitor.GetResources(),
                                              m_Monitor.GetHistory(), kUpdateHistory));
}
