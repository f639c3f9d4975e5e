// CGTAServer::CDispatchHost: the game server as the client message dispatch sees it: the parts a
// message may reach, and nothing of the server's start-up, loop or configuration reading.
#include "Server/App/GTAServer.h"

using namespace Tarnwell3D;

const tServerSettings& CGTAServer::CDispatchHost::GetSettings() const
{
    return m_Server.GetSettings();
}

CNetMachines& CGTAServer::CDispatchHost::GetMachines()
{
    return m_Server.m_Machines;
}

CClientAdmission& CGTAServer::CDispatchHost::GetAdmission()
{
    return m_Server.m_Admission;
}

CGTAServerManager& CGTAServer::CDispatchHost::GetElements()
{
    return m_Server.m_Elements;
}

CPeer2PeerSystem& CGTAServer::CDispatchHost::GetPeer2Peer()
{
    return m_Server.m_Peer2Peer;
}

CNetworkHandlers& CGTAServer::CDispatchHost::GetNetworkHandlers()
{
    return m_Server.GetResourceMgr().GetNetworkHandlers();
}

CKeyBinds& CGTAServer::CDispatchHost::GetKeyBinds()
{
    return m_Server.GetResourceMgr().GetKeyBinds();
}

bool CGTAServer::CDispatchHost::TakeChatAllowance(CNetMachine* pClient)
{
    return m_Server.TakeChatAllowance(pClient);
}

void CGTAServer::CDispatchHost::UserChat(CNetMachine* pClient, const char* pszText, size_t Length)
{
    m_Server.UserChat(pClient, pszText, Length);
}

void CGTAServer::CDispatchHost::PlayerCommand(CNetMachine* pClient, const std::string& Name,
                                              const std::string& Parameters)
{
    m_Server.PlayerCommand(pClient, Name, Parameters);
}
