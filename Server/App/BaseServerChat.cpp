// CBaseServer: chat from clients and the console, and chat lines sent to clients.
#include <cstring>
#include <string>

#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"
#include "Engine/LogThrottle.h"
#include "Engine/OS.h"
#include "Multiplayer/NetMachine.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/App/BaseServer.h"

using namespace Tarnwell3D;

// A null client is ignored. The script event runs before anything else, so a cancelled line is
// neither logged nor broadcast.
void CBaseServer::UserChat(CNetMachine* pClient, const char* pszText, size_t Length)
{
    if (pClient == nullptr)
        return;
    if (TriggerPlayerChat(pClient, pszText, Length))
        return; // a script refused the line: no reply to the sender either
    // strnlen stops at the first NUL inside Length, so text "hi\0x" with Length 4 gives the line
    // "Name: hi".
    const std::string Line = pClient->GetName() + ": " + std::string(pszText, strnlen(pszText, Length));
    Context::Log("%s", Line.c_str());
    // A null target means every client, so the sender also receives its own line.
    SendChat(nullptr, Line.data(), Line.size(), kPlayerChatColour);
}

// Scripts see the command first and can cancel it. Parameters longer than kMaxParameters, measured
// up to the first NUL, are dropped without a reply. The handler is told whether the client is an
// administrator.
void CBaseServer::PlayerCommand(CNetMachine* pClient, const std::string& Name, const std::string& Parameters)
{
    if (TriggerPlayerCommand(pClient, Name, Parameters))
        return;
    if (strnlen(Parameters.c_str(), Parameters.size()) > CCommandHandlers::kMaxParameters)
        return;
    GetCommandHandlers().Trigger(Name.c_str(), Parameters.c_str(), pClient, pClient->IsAdministrator());
}

// Takes one unit of this client's chat allowance, keyed by its slot index and the current ticks.
// On refusal it logs a warning that is throttled per address string. ParseConfig sets the rate and
// a burst of twice the rate, so a chatrate of 5 gives a burst of 10.
bool CBaseServer::TakeChatAllowance(CNetMachine* pClient)
{
    if (m_ChatAllowance.Take(static_cast<size_t>(pClient->GetIndex()), OS::GetTicks()))
        return true;
    // Sixty-four bytes holds the address text. Starting it empty keeps the log line defined if
    // ToString writes nothing.
    char szAddress[64] = "";
    pClient->GetAddress().ToString(szAddress, sizeof(szAddress), false);
    CLogThrottle::Remote().Log(szAddress, LOGTYPE_WARN,
                               "CHAT: %s (%s) sends chat and commands faster than %u a second; lines are dropped",
                               pClient->GetName().c_str(), szAddress, m_ChatAllowance.GetRate());
    return false;
}

namespace
{
// Packet layout: a uint32 length, then a uint32 colour, then the raw text bytes with no
// terminator. A null text writes length 0 and no bytes, whatever Length says.
void WriteChat(Packet& Chat, const char* pszText, size_t Length, uint32_t Colour)
{
    CBinaryWriter Writer(&Chat);
    Writer.WriteUInt32(pszText ? static_cast<uint32_t>(Length) : 0);
    Writer.WriteUInt32(Colour);
    if (pszText != nullptr)
        Chat.Write(pszText, Length);
}
} // namespace

// Builds the packet once and walks every slot. It skips empty slots, the excluded client and
// console machines. A null pClient excludes nobody.
void CBaseServer::SendChatExcept(CNetMachine* pClient, const char* pszText, size_t Length, uint32_t Colour)
{
    Packet Chat(PACKET_CHAT);
    WriteChat(Chat, pszText, Length, Colour);
    for (int Index = 0; Index < CNetMachines::kSlotCount; ++Index)
    {
        CNetMachine* pTarget = m_Machines.GetMachine(Index);
        if (pTarget != nullptr && pTarget != pClient && !pTarget->IsConsole())
            pTarget->SendPacket(&Chat, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
    }
}

// A console target gets nothing. A null target broadcasts through the network layer instead of
// walking the slots; any other target gets a single reliable low-priority packet.
void CBaseServer::SendChat(CNetMachine* pClient, const char* pszText, size_t Length, uint32_t Colour)
{
    if (pClient != nullptr && pClient->IsConsole())
        return;
    Packet Chat(PACKET_CHAT);
    WriteChat(Chat, pszText, Length, Colour);
    if (pClient == nullptr)
        m_Network.SendEveryonePacket(&Chat, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
    else
        pClient->SendPacket(&Chat, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}
