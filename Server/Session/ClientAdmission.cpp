// CClientAdmission: each connection check in its order with its warning and disconnect reason
// (the password's answered off the main thread), the admission of a client and its joining data,
// the proof of game files, the join sequence and the clean-up when a client leaves.
#include "Server/Session/ClientAdmission.h"

#include <algorithm>
#include <strings.h>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"
#include "Engine/ControlCharacters.h"
#include "Engine/LogThrottle.h"
#include "Engine/OS.h"
#include "Engine/SecurePassword.h"
#include "Multiplayer/GTAClient.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObject.h"
#include "Network/IPAddress.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/Session/AnticheatList.h"
#include "Server/Services/BanList.h"
#include "Server/Services/CVarSystem.h"
#include "Server/Services/ServerSettings.h"

using namespace Tarnwell3D;

namespace
{
// Messages about clients carry an entry count; admission always sends one entry.
constexpr uint16_t kOneEntry = 1;

// Reliable, low priority, on channel 0. Returns whatever SendPacket reports.
bool SendTo(CNetMachine* pClient, Packet& Message)
{
    return pClient->SendPacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

void WriteText(Packet& Message, const std::string& Text)
{
    CBinaryWriter(&Message).WriteString(Text.data(), Text.size());
}
} // namespace

bool CClientAdmission::GetAddress(void* pPeer, char (&szAddress)[kAddressSize])
{
    // Cleared before the host is asked, so callers that ignore failure log an empty address.
    szAddress[0] = '\0';
    return m_Host.GetPeerAddress(pPeer, szAddress, sizeof(szAddress));
}

bool CClientAdmission::OnPlayerConnect(void* pPeer)
{
    char szAddress[kAddressSize];
    GetAddress(pPeer, szAddress);
    // Logging goes through the throttle keyed by address, so repeated attempts from one address
    // are throttled together.
    CLogThrottle::Remote().Log(szAddress, LOGTYPE_INFO, "CONNECT: %s is attempting to connect", szAddress);
    m_RefusedPeers.erase(pPeer); // the handle of a peer that left may come back for another one
    // Add refuses a further connection from this address. The peer is marked refused, so
    // ProcessConnect ignores any connect message it still sends.
    if (!m_Unadmitted.Add(pPeer, szAddress, OS::GetTicks()))
    {
        m_RefusedPeers.insert(pPeer);
        Refuse(pPeer, DISCONNECT_SERVER_FULL, szAddress, "TOO MANY CONNECTIONS FROM THIS ADDRESS");
        return false;
    }
    // True here means a script refused the peer. It is marked and disconnected like the address
    // refusal.
    if (m_Host.OnPeerConnecting(szAddress))
    {
        m_RefusedPeers.insert(pPeer);
        Refuse(pPeer, DISCONNECT_BY_SCRIPT, szAddress, "OnPlayerConnect prevented by a script");
        return false;
    }
    return true;
}

void CClientAdmission::DropSilentPeers(uint64_t NowMs)
{
    // Peers that connected but sent no connect message before their deadline are refused and
    // marked, so a late message is ignored.
    for (void* pPeer : m_Unadmitted.TakeExpired(NowMs))
    {
        char szAddress[kAddressSize];
        GetAddress(pPeer, szAddress);
        m_RefusedPeers.insert(pPeer);
        Refuse(pPeer, DISCONNECT_UNSUPPORTED_CLIENT, szAddress, "NO CONNECT MESSAGE");
    }
}

void CClientAdmission::Refuse(void* pPeer, uint32_t Reason, const char* pszWho, const char* pszTag)
{
    char szAddress[kAddressSize];
    GetAddress(pPeer, szAddress);
    // pszWho is the address or the nickname; the throttle key is always the peer's address.
    CLogThrottle::Remote().Log(szAddress, LOGTYPE_WARN, "CONNECT: %s revoked connection [%s]", pszWho, pszTag);
    m_Host.DisconnectPeer(pPeer, Reason);
}

bool CClientAdmission::IsVersionAllowed(const uint32_t Version[4], const int Oldest[4])
{
    for (int Part = 0; Part < 4; ++Part)
    {
        const int64_t Have = Version[Part];
        if (Have != Oldest[Part])
            return Have > Oldest[Part];
    }
    return true;
}

bool CClientAdmission::IsNameInUse(const char* pszName) const
{
    const CNetMachines& Machines = m_Host.GetMachines();
    // Nicknames are compared without regard to case across all kSlotCount slots.
    for (int Index = 0; Index < CNetMachines::kSlotCount; ++Index)
    {
        const CNetMachine* pMachine = Machines.GetMachine(Index);
        if (pMachine != nullptr && strcasecmp(pMachine->GetName().c_str(), pszName) == 0)
            return true;
    }
    return false;
}

void CClientAdmission::ProcessConnect(void* pPeer, Stream* pPayload)
{
    // Repeated connect messages from a refused peer, or from one whose password is still being
    // checked, are dropped without starting a second check.
    if (m_RefusedPeers.count(pPeer) != 0 || m_Checking.count(pPeer) != 0)
        return;
    m_Unadmitted.Remove(pPeer); // it spoke: admitted or refused below, it is no longer silent
    char szAddress[kAddressSize];
    if (!GetAddress(pPeer, szAddress))
    {
        // No address means no log line, only the disconnect.
        m_Host.DisconnectPeer(pPeer, DISCONNECT_BAD_ADDRESS);
        return;
    }
    // The ban is checked before any of the payload is parsed.
    if (m_Host.GetBanList().IsBanned(szAddress))
        return Refuse(pPeer, DISCONNECT_BANNED, szAddress, "BANNED");

    CBinaryReader Reader(pPayload);
    uint32_t Protocol = 0;
    // The protocol must match exactly. The log shows the number received, or 0 when it could not
    // be read.
    if (!Reader.ReadUInt32(&Protocol) || Protocol != kProtocolVersion)
    {
        CLogThrottle::Remote().Log(szAddress, LOGTYPE_WARN, "CONNECT: %s (%d) revoked connection [UNSUPPORTED CLIENT]",
                                   szAddress, static_cast<int>(Protocol));
        m_Host.DisconnectPeer(pPeer, DISCONNECT_UNSUPPORTED_CLIENT);
        return;
    }
    uint32_t Version[4];
    if (!Reader.ReadUInt32(Version, 4) || !IsVersionAllowed(Version, m_Host.GetSettings().m_MinClientVersion))
        return Refuse(pPeer, DISCONNECT_UNSUPPORTED_CLIENT, szAddress, "UNSUPPORTED CLIENT");

    // The length prefix is checked against what the message still holds before anything is allocated.
    size_t PasswordLength = 0;
    char* pszPassword = Reader.ReadString(&PasswordLength);
    // An unreadable password string counts as a wrong password.
    if (pszPassword == nullptr)
        return Refuse(pPeer, DISCONNECT_WRONG_PASSWORD, szAddress, "WRONG PASSWORD");
    std::string Password(pszPassword, PasswordLength);
    // The string is copied into Password, so the reader's buffer can be freed at once.
    GFree(pszPassword);
    // The rest of the message is read now and stored with the pending check, since it is needed
    // after the check completes.
    const tRequestRest Rest = ReadRest(Reader);
    // With no password set, the check is skipped and admission continues at once.
    if (!m_Host.GetPassword().HasPassword())
        return ContinueConnect(pPeer, szAddress, Rest);
    tChecking& Checking = m_Checking[pPeer];
    Checking = {m_NextTicket++, false, std::move(Password), Rest};
    // Entries are keyed by peer and carry a ticket that results are matched by. When the checker's
    // queue is full, Submit returns false and FinishPasswordChecks tries again.
    Checking.m_bSubmitted = m_PasswordChecker.Submit(Checking.m_Ticket, m_Host.GetPassword(), Checking.m_Password);
}

CClientAdmission::tRequestRest CClientAdmission::ReadRest(CBinaryReader& Reader)
{
    tRequestRest Rest;
    // A name must be 1 to kMaxNicknameLength bytes long. The game byte is read only when the name
    // was accepted.
    Rest.m_bNameRead =
        Reader.ReadUInt16(&Rest.m_NameLength) && Rest.m_NameLength != 0 && Rest.m_NameLength <= kMaxNicknameLength;
    if (Rest.m_bNameRead)
    {
        const size_t Available = Reader.GetRemaining(); // bytes missing at the end of the message stay zero
        Reader.Read(Rest.m_szName, Rest.m_NameLength < Available ? Rest.m_NameLength : Available);
        Rest.m_bGameRead = Reader.ReadUInt8(&Rest.m_Game);
    }
    return Rest;
}

void CClientAdmission::FinishPasswordChecks()
{
    for (const CPasswordChecker::tResult& Result : m_PasswordChecker.TakeResults())
    {
        // A result is matched to its peer by ticket, using a linear search of the pending checks.
        auto Found = std::find_if(m_Checking.begin(), m_Checking.end(),
                                  [&](const auto& Entry) { return Entry.second.m_Ticket == Result.m_Ticket; });
        if (Found == m_Checking.end())
            continue; // the peer left while its password was checked
        void* pPeer = Found->first;
        // Rest is copied before erase, which destroys the entry it lives in.
        const tRequestRest Rest = Found->second.m_Rest;
        m_Checking.erase(Found);
        char szAddress[kAddressSize];
        GetAddress(pPeer, szAddress);
        if (!Result.m_bAccepted)
            Refuse(pPeer, DISCONNECT_WRONG_PASSWORD, szAddress, "WRONG PASSWORD");
        else
            ContinueConnect(pPeer, szAddress, Rest);
    }
    for (auto& Entry : m_Checking) // those the full queue turned away wait for their turn
        if (!Entry.second.m_bSubmitted)
            Entry.second.m_bSubmitted =
                m_PasswordChecker.Submit(Entry.second.m_Ticket, m_Host.GetPassword(), Entry.second.m_Password);
}

void CClientAdmission::ContinueConnect(void* pPeer, const char* pszAddress, const tRequestRest& Rest)
{
    // A zero byte would silently cut the name, and other control characters would travel to every
    // client and the log; either makes the whole name invalid.
    if (!Rest.m_bNameRead || ContainsControlCharacter(Rest.m_szName, Rest.m_NameLength))
        return Refuse(pPeer, DISCONNECT_INVALID_NICKNAME, pszAddress, "INVALID NICKNAME");
    // From here on, refusals are logged under the nickname rather than the address.
    const char* pszName = Rest.m_szName;

    const std::vector<int32_t>& Allowed = m_Host.GetSettings().m_AllowedGames;
    // The game id must be one of the settings' allowed games; a missing byte also fails.
    if (!Rest.m_bGameRead || std::find(Allowed.begin(), Allowed.end(), Rest.m_Game) == Allowed.end())
        return Refuse(pPeer, DISCONNECT_WRONG_GAME, pszName, "WRONG GAME");

    if (!m_Host.GetSettings().m_bDuplicateNames && IsNameInUse(pszName))
        return Refuse(pPeer, DISCONNECT_NICKNAME_IN_USE, pszName, "NICKNAME IN USE");

    const int Slot = m_Host.GetMachines().FindFreeSlot();
    // Both limits apply: the player count against m_MaxPlayers, and a free slot in the table.
    if (m_Host.GetMachines().GetPlayerCount() >= m_Host.GetSettings().m_MaxPlayers || Slot < 0)
        return Refuse(pPeer, DISCONNECT_SERVER_FULL, pszName, "SERVER FULL");

    Admit(pPeer, Slot, Rest.m_Game, pszName);
}

void CClientAdmission::Admit(void* pPeer, int Slot, int32_t Game, const char* pszName)
{
    // Adopt takes the first reference that NewMachine hands over.
    Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(m_Host.NewMachine());
    const char* pszGameName = m_Host.GetGameName(Game);
    // An id the registry does not know falls back to the settings' game name.
    pClient->SetGameName(pszGameName != nullptr ? pszGameName : m_Host.GetSettings().m_GameName.c_str());
    pClient->SetGame(Game);
    CIPAddress Address;
    m_Host.GetPeerAddress(pPeer, Address);
    pClient->SetAddress(Address);
    pClient->SetName(pszName);
    if (!m_Host.GetMachines().AddMachine(Slot, pClient.Get(), pPeer))
    {
        // Only a peer that already carries a record gets here, and the gate never lets one in.
        m_Host.DisconnectPeer(pPeer, DISCONNECT_LEFT);
        return;
    }
    char szAddress[kAddressSize] = "";
    // The address is written without its port for the join log.
    Address.ToString(szAddress, sizeof(szAddress), false);
    Context::Log("JOIN: %s (%s) joined as client %d", pszName, szAddress, Slot);
    // The host's part runs before any joining data is sent, as IAdmissionHost requires.
    m_Host.OnClientAdmitted(pClient.Get());
    SendJoiningData(pClient.Get());
}

void CClientAdmission::SendJoiningData(CNetMachine* pClient)
{
    Packet CVars(PACKET_CVARS);
    {
        CBinaryWriter Writer(&CVars);
        // The count field holds 65535 at most: that many cvars go out, and never a wrapped count.
        const size_t Count = std::min<size_t>(m_Host.GetCVars().GetCount(), UINT16_MAX);
        Writer.WriteUInt16(static_cast<uint16_t>(Count));
        size_t Written = 0;
        for (const auto& Entry : m_Host.GetCVars().GetAll())
        {
            // The count is checked after Count entries have been written, so the loop stops there
            // even if there are more cvars.
            if (Written++ == Count)
                break;
            const CVarSystem::tCVar& CVar = Entry.second;
            const size_t Size =
                CBinaryWriter::GetStringSize(CVar.m_Name.size()) + CBinaryWriter::GetStringSize(CVar.m_Value.size());
            Writer.Write7BitEncodedInt(static_cast<int>(Size));
            Writer.WriteString(CVar.m_Name.data(), CVar.m_Name.size());
            Writer.WriteString(CVar.m_Value.data(), CVar.m_Value.size());
        }
    }
    SendTo(pClient, CVars);

    Packet Accepted(PACKET_CONNECT_ACCEPTED);
    {
        // The layout is: client index, HTTP port, HTTP URL, sync interval, a zero byte, then the
        // sync method.
        CBinaryWriter Writer(&Accepted);
        Writer.WriteInt32(pClient->GetIndex());
        Writer.WriteUInt16(m_Host.GetSettings().m_HttpPort);
        Writer.WriteString(m_Host.GetSettings().m_HttpURL.data(), m_Host.GetSettings().m_HttpURL.size());
        Writer.WriteUInt16(m_Host.GetSettings().m_SyncInterval);
        Writer.WriteUInt8(0);
        Writer.WriteUInt8(m_Host.GetSettings().m_SyncMethod);
    }
    SendTo(pClient, Accepted);

    Packet GameMode(PACKET_GAME_MODE);
    WriteText(GameMode, m_Host.GetGameMode());
    SendTo(pClient, GameMode);
    Packet ServerName(PACKET_SERVER_NAME);
    WriteText(ServerName, m_Host.GetServerName());
    SendTo(pClient, ServerName);

    CNetMachines& Machines = m_Host.GetMachines();
    // Built once, with the new client's index and data, then sent to every other occupant in the
    // loop below.
    Packet Added(PACKET_CLIENT_ADD);
    {
        CBinaryWriter Writer(&Added);
        Writer.WriteUInt16(kOneEntry);
        Writer.WriteUInt32(static_cast<uint32_t>(pClient->GetIndex()));
        pClient->Write(&Added);
    }
    uint16_t Occupied = 0;
    // Occupied slots are counted first, so the list's count matches the entries the loop writes.
    for (int Index = 0; Index < CNetMachines::kSlotCount; ++Index)
        Occupied += Machines.GetMachine(Index) != nullptr ? 1 : 0;
    Packet List(PACKET_CLIENT_LIST);
    CBinaryWriter ListWriter(&List);
    ListWriter.WriteUInt16(Occupied);
    // The limit is 1 to 127 wherever it comes from (CBaseServer::SetMaxPlayers), so it fits.
    ListWriter.WriteUInt16(static_cast<uint16_t>(m_Host.GetSettings().m_MaxPlayers));
    for (int Index = 0; Index < CNetMachines::kSlotCount; ++Index)
    {
        CNetMachine* pOther = Machines.GetMachine(Index);
        if (pOther == nullptr)
            continue;
        // The new client is skipped here; it learns of itself from the list sent after the loop.
        if (pOther != pClient)
            SendTo(pOther, Added); // the console's slot is included; sending to it does nothing
        ListWriter.WriteUInt32(static_cast<uint32_t>(Index));
        // Every occupied slot, the new client's included, adds its index and its own data to the
        // list.
        pOther->Write(&List);
    }
    SendTo(pClient, List);
}

void CClientAdmission::ProcessAnticheat(CGTAClient* pClient, Stream* pPayload)
{
    char szAddress[kAddressSize];
    if (!GetAddress(pClient->GetPeer(), szAddress))
    {
        m_Host.DisconnectPeer(pClient->GetPeer(), DISCONNECT_BAD_ADDRESS);
        return;
    }
    // Check sets this only on CHECK_BAD_DIGEST.
    const char* pszFailedPath = "";
    switch (m_Host.GetAnticheat().Check(pPayload, &pszFailedPath))
    {
    case CAnticheatList::CHECK_PASSED:
        pClient->SetPassedAnticheat(true);
        break;
    case CAnticheatList::CHECK_BAD_COUNT:
        Refuse(pClient->GetPeer(), DISCONNECT_CHECKSUM_FAILED, szAddress, "CRC CHECK FAILED");
        break;
    case CAnticheatList::CHECK_BAD_DIGEST:
        // Logged here rather than through Refuse, so the warning names the failing file.
        CLogThrottle::Remote().Log(szAddress, LOGTYPE_WARN, "CONNECT: %s revoked connection [CRC CHECK FAILED - %s]",
                                   szAddress, pszFailedPath);
        m_Host.DisconnectPeer(pClient->GetPeer(), DISCONNECT_CHECKSUM_FAILED);
        break;
    }
}

void CClientAdmission::ProcessJoinedGame(CNetMachine* pClient)
{
    // The order is: flags, resources, the host's join hook, the player id, then join complete.
    pClient->SetJoined(true);
    pClient->SetAcceptsElements(true);
    Packet Resources(PACKET_RESOURCE_START);
    m_Host.WriteRunningResources(Resources);
    SendTo(pClient, Resources);
    m_Host.OnClientJoined(pClient);
    // The player element counts only once streaming has created it for the client.
    const CNetObject* pPlayer = m_Host.GetPlayerElement(pClient);
    // INVALID_NETWORK_ID is sent when there is no element, or when streaming has not yet created
    // it for this client.
    pClient->SendPlayerId(pPlayer && pPlayer->IsCreatedFor(pClient) ? pPlayer->GetId() : INVALID_NETWORK_ID);
    Packet Complete(PACKET_JOIN_COMPLETE);
    SendTo(pClient, Complete);
}

void CClientAdmission::ProcessDisconnect(void* pPeer, Stream* pPayload)
{
    uint32_t Reason = DISCONNECT_LEFT;
    // A message without a reason counts as DISCONNECT_LEFT.
    if (!CBinaryReader(pPayload).ReadUInt32(&Reason))
        Reason = DISCONNECT_LEFT;
    // Clean-up runs with the client's own reason before the transport disconnects the peer.
    OnPlayerDisconnect(pPeer, Reason);
    m_Host.DisconnectPeer(pPeer, Reason);
}

void CClientAdmission::OnPlayerDisconnect(void* pPeer, uint32_t Reason)
{
    // Every reason cleans up, the nickname refusal's included: a record must never outlive its peer.
    m_RefusedPeers.erase(pPeer);
    m_Unadmitted.Remove(pPeer);
    // Once the entry is erased, a password result still on its way for this peer is skipped in
    // FinishPasswordChecks.
    m_Checking.erase(pPeer);
    CNetMachines& Machines = m_Host.GetMachines();
    CNetMachine* pClient = Machines.GetMachineFromPeer(pPeer);
    if (pClient == nullptr)
        return;
    Strong<CNetMachine> pKeep(pClient); // a handler may not end the record under us
    Context::Log("QUIT: %s left (client %d, reason %u)", pClient->GetName().c_str(), pClient->GetIndex(), Reason);
    m_Host.OnClientLeaving(pClient, Reason);
    // The index is read before RemoveMachine, so it can go into the removal message.
    const int32_t Index = pClient->GetIndex();
    Machines.RemoveMachine(Index); // clears the peer's record and the machine's peer handle
    Packet Removed(PACKET_CLIENT_REMOVE);
    CBinaryWriter Writer(&Removed);
    Writer.WriteUInt16(kOneEntry);
    Writer.WriteUInt32(static_cast<uint32_t>(Index));
    // Every remaining peer is told of the removal once the record is gone from the table.
    m_Host.SendToEveryPeer(Removed);
}
