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

// server.name and server.gameMode: one getter and one setter shape for both texts.
template <const std::string& (CBaseServer::*Get)() const>
bool FunctionServerGetText(CNativeState* pState, int, void* pUser)
{
    pState->ReturnString((Server(pUser)->*Get)().c_str());
    return true;
}

template <void (CBaseServer::*Set)(const char*, size_t)>
bool FunctionServerSetText(CNativeState* pState, int, void* pUser)
{
    size_t Length = 0;
    const char* pszText = pState->CheckString(0, &Length);
    if (pszText == nullptr)
        return false;
    (Server(pUser)->*Set)(pszText, Length);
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
    pServer->AddProperty(this, "name", ARGUMENT_STRING, FunctionServerGetText<&CBaseServer::GetServerName>,
                         FunctionServerSetText<&CBaseServer::SetServerName>);
    pServer->AddProperty(this, "gameMode", ARGUMENT_STRING, FunctionServerGetText<&CBaseServer::GetGameMode>,
                         FunctionServerSetText<&CBaseServer::SetGameMode>);
}
