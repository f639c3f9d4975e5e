// CBaseServer: the snapshot server-browser queries are answered from.
#include "Server/App/BaseServer.h"

// Hands a datagram from the query socket to the query handler, which answers from whatever
// snapshot UpdateQueryResponse last gave it.
bool CBaseServer::ReceiveDatagram(CNetSocket* pSocket)
{
    return m_QueryHandler.ReceiveDatagram(pSocket);
}

// OnFrame calls this at the end of every pass that does not stop, so a name, mode or player change
// reaches the query answer within one pass.
void CBaseServer::UpdateQueryResponse()
{
    tQuerySnapshot Snapshot;
    Snapshot.m_GameId = static_cast<uint8_t>(m_Settings.m_GameId);
    Snapshot.m_Title = "Brindle";
    Snapshot.m_bPassword = m_Password.HasPassword();
    Snapshot.m_ServerName = m_ServerName;
    Snapshot.m_GameMode = m_GameMode;
    Snapshot.m_PlayerCount = static_cast<uint8_t>(GetConnectedClients());
    Snapshot.m_MaxPlayers = static_cast<uint8_t>(m_Settings.m_MaxPlayers);
    for (int Index = 0; Index < CNetMachines::kSlotCount; ++Index)
    {
        const CNetMachine* pMachine = m_Machines.GetMachine(Index);
        // Console machines are skipped, so the list holds only real clients, each with its slot
        // index.
        if (pMachine != nullptr && !pMachine->IsConsole())
            Snapshot.m_Players.push_back({static_cast<uint8_t>(Index), pMachine->GetName()});
    }
    for (const tRule& Rule : m_Rules)
    {
        // Rules beyond kMaxEntries are dropped, in the order m_Rules holds them.
        if (Snapshot.m_Rules.size() == CSkylarkGameProtocolHandler::kMaxEntries)
            break;
        Snapshot.m_Rules.push_back({Rule.m_Name, Rule.m_Value});
    }
    m_QueryHandler.SetSnapshot(std::move(Snapshot));
}
