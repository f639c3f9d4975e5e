// CBaseServer: the server's name and game mode as scripts change them (server.name and
// server.gameMode). A change reaches every peer and the server listing at once, and the query
// answer at its next rebuild.
#include <cstring>

#include "Engine/BinaryWriter.h"
#include "Engine/Native.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/BaseServer.h"

using namespace Tarnwell3D;

namespace
{
// Names travel in fixed 64-byte fields (queries, the listing): a text is cut at its first zero
// byte and to 63 bytes.
constexpr size_t kMaxShortText = 63;

std::string ShortText(const char* pszText, size_t Length)
{
    return std::string(pszText, strnlen(pszText, std::min(Length, kMaxShortText)));
}

CBaseServer* Server(void* pUser)
{
    return static_cast<CBaseServer*>(pUser);
}

bool FunctionServerGetName(CNativeState* pState, int, void* pUser)
{
    pState->ReturnString(Server(pUser)->GetServerName().c_str());
    return true;
}

bool FunctionServerSetName(CNativeState* pState, int, void* pUser)
{
    size_t Length = 0;
    const char* pszText = pState->CheckString(0, &Length);
    if (pszText == nullptr)
        return false;
    Server(pUser)->SetServerName(pszText, Length);
    return true;
}

bool FunctionServerGetGameMode(CNativeState* pState, int, void* pUser)
{
    pState->ReturnString(Server(pUser)->GetGameMode().c_str());
    return true;
}

bool FunctionServerSetGameMode(CNativeState* pState, int, void* pUser)
{
    size_t Length = 0;
    const char* pszText = pState->CheckString(0, &Length);
    if (pszText == nullptr)
        return false;
    Server(pUser)->SetGameMode(pszText, Length);
    return true;
}
} // namespace

void CBaseServer::SetServerName(const char* pszName, size_t Length)
{
    m_ServerName = ShortText(pszName, Length);
    m_Masterlist.SetName(m_ServerName.data(), m_ServerName.size());
    Packet Message(PACKET_SERVER_NAME);
    CBinaryWriter(&Message).WriteString(m_ServerName.data(), m_ServerName.size());
    SendEveryonePacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

void CBaseServer::SetGameMode(const char* pszGameMode, size_t Length)
{
    m_GameMode = ShortText(pszGameMode, Length);
    m_Masterlist.SetGameMode(m_GameMode.data(), m_GameMode.size());
    Packet Message(PACKET_GAME_MODE);
    CBinaryWriter(&Message).WriteString(m_GameMode.data(), m_GameMode.size());
    SendEveryonePacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

void CBaseServer::RegisterIdentityFunctions()
{
    ReflectedNamespace* pServer = m_Scripting.GetGlobal()->AddNamespace("server");
    pServer->AddProperty(this, "name", ARGUMENT_STRING, FunctionServerGetName, FunctionServerSetName);
    pServer->AddProperty(this, "gameMode", ARGUMENT_STRING, FunctionServerGetGameMode, FunctionServerSetGameMode);
}
