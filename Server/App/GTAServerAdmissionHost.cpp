// CGTAServer::CAdmissionHost: the game server as admission sees it. Each stage of a client's life
// is forwarded to the parts of the server that take part in it (the listing, the script events,
// the anticheat request, the world state, the element manager), so admission itself knows none
// of them.
#include "Server/App/GTAServer.h"

#include "Multiplayer/NetMachine.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

// These accessors return the server's own objects by reference, so admission sees a change at
// once, for example a name SetServerName has just set.
const tServerSettings& CGTAServer::CAdmissionHost::GetSettings() const
{
    return m_Server.GetSettings();
}

const CSecurePassword& CGTAServer::CAdmissionHost::GetPassword() const
{
    return m_Server.GetPassword();
}

const CVarSystem& CGTAServer::CAdmissionHost::GetCVars() const
{
    return m_Server.GetCVars();
}

const std::string& CGTAServer::CAdmissionHost::GetServerName() const
{
    return m_Server.GetServerName();
}

const std::string& CGTAServer::CAdmissionHost::GetGameMode() const
{
    return m_Server.GetGameMode();
}

CBanList& CGTAServer::CAdmissionHost::GetBanList()
{
    return m_Server.GetBanList();
}

const CAnticheatList& CGTAServer::CAdmissionHost::GetAnticheat() const
{
    // The nested class reaches the server's private members directly.
    return m_Server.m_Anticheat;
}

const char* CGTAServer::CAdmissionHost::GetGameName(int32_t Game) const
{
    return m_Server.GetGames().GetGameName(Game);
}

CNetMachines& CGTAServer::CAdmissionHost::GetMachines()
{
    return m_Server.m_Machines;
}

CNetMachine* CGTAServer::CAdmissionHost::NewMachine()
{
    // Goes through the server's override, so admission gets the game's client type.
    return m_Server.NewMachine();
}

bool CGTAServer::CAdmissionHost::GetPeerAddress(void* pPeer, char* pszAddress, size_t Size)
{
    return m_Server.m_Network.GetPeerIP(pPeer, pszAddress, Size);
}

bool CGTAServer::CAdmissionHost::GetPeerAddress(void* pPeer, CIPAddress& Address)
{
    return m_Server.m_Network.GetPeerIP(pPeer, Address);
}

void CGTAServer::CAdmissionHost::DisconnectPeer(void* pPeer, uint32_t Reason)
{
    m_Server.m_Network.DisconnectPeer(pPeer, Reason);
}

void CGTAServer::CAdmissionHost::SendToEveryPeer(Packet& Message)
{
    // Uses the same priority and flags as the name and mode broadcasts.
    m_Server.m_Network.SendEveryonePacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

bool CGTAServer::CAdmissionHost::OnPeerConnecting(const char* pszAddress)
{
    // The script connect event runs here, and its result goes back to admission.
    return m_Server.TriggerPlayerConnect(pszAddress);
}

void CGTAServer::CAdmissionHost::OnClientAdmitted(CNetMachine* pClient)
{
    // The listing first, then the join event, then the anticheat request.
    m_Server.GetMasterlist().PlayerAdd(pClient);
    m_Server.TriggerPlayerJoin(pClient);
    Packet Request(PACKET_ANTICHEAT); // the files the client must prove before anything else counts
    m_Server.m_Anticheat.WriteRequest(Request);
    pClient->SendPacket(&Request, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

void CGTAServer::CAdmissionHost::WriteRunningResources(Packet& Message) const
{
    m_Server.GetResourceMgr().WriteRunningResources(&Message);
}

void CGTAServer::CAdmissionHost::OnClientJoined(CNetMachine* pClient)
{
    // The world state is sent before the joined event, so scripts in that event see a client that
    // already has it.
    m_Server.m_World.SendJoinState(pClient);
    m_Server.TriggerPlayerJoined(pClient);
}

const CNetObject* CGTAServer::CAdmissionHost::GetPlayerElement(CNetMachine* pClient) const
{
    return m_Server.m_Elements.GetPlayer(pClient);
}

void CGTAServer::CAdmissionHost::OnClientLeaving(CNetMachine* pClient, uint32_t Reason)
{
    // The quit event fires while the manager still has the player; then the element manager, the
    // listing and the slot's chat allowance let go of the client, so a later client given the same
    // index inherits no allowance.
    m_Server.TriggerPlayerQuit(pClient, Reason);
    m_Server.m_Elements.OnMachineLeave(pClient);
    m_Server.GetMasterlist().PlayerRemove(pClient);
    m_Server.ForgetChatAllowance(pClient->GetIndex());
}
