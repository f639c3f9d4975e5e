// CBaseServer: the server's script events, defined at construction and triggered by admission,
// chat, commands and the main loop.
#include "Multiplayer/NetMachine.h"
#include "Server/App/BaseServer.h"

using namespace Tarnwell3D;

namespace
{
// Arguments beginning with the client's object.
void AddClient(CArgumentArray& Arguments, CNetMachine* pClient)
{
    // Each client-related event gets the client's object as its first argument.
    Arguments.AddObject(pClient);
}

// bPrevented starts false and reports whether a handler prevented the event. Callers return it
// directly, so true means the action is refused.
bool TriggerCancellable(CEventType* pType, const CArgumentArray& Arguments)
{
    bool bPrevented = false;
    pType->Trigger(Arguments, bPrevented);
    return bPrevented;
}
} // namespace

// All eight event types are created here, and every Trigger method dereferences these pointers, so
// this must run before any of them. The three created with true (connect, chat and command) are
// exactly the three fired through TriggerCancellable.
void CBaseServer::AddServerEvents()
{
    CEventHandlers& Events = m_ResourceMgr.GetEventHandlers();
    m_Events.m_pPlayerConnect =
        Events.CreateEventType("OnPlayerConnect", "Called when a player is attempting to connect", 1, true);
    m_Events.m_pPlayerJoin =
        Events.CreateEventType("OnPlayerJoin", "Called when a player has connected and is joining", 1, false);
    m_Events.m_pPlayerJoined =
        Events.CreateEventType("OnPlayerJoined", "Called when the player has joined the game", 1, false);
    m_Events.m_pPlayerQuit = Events.CreateEventType("OnPlayerQuit", "Called when a player disconnects", 2, false);
    m_Events.m_pPlayerChat = Events.CreateEventType("OnPlayerChat", "Called when a player chats", 2, true);
    m_Events.m_pPlayerCommand =
        Events.CreateEventType("OnPlayerCommand", "Called when a player types a command", 3, true);
    m_Events.m_pProcess = Events.CreateEventType("OnProcess", "Called every process", 1, false);
    m_Events.m_pServerStart =
        Events.CreateEventType("OnServerStart", "Called when the server finished the start sequence", 0, false);
}

// No client object exists yet at this point, so the script sees only the address string.
bool CBaseServer::TriggerPlayerConnect(const char* pszAddress)
{
    CArgumentArray Arguments;
    Arguments.AddString(pszAddress);
    return TriggerCancellable(m_Events.m_pPlayerConnect, Arguments);
}

void CBaseServer::TriggerPlayerJoin(CNetMachine* pClient)
{
    CArgumentArray Arguments;
    AddClient(Arguments, pClient);
    m_Events.m_pPlayerJoin->Trigger(Arguments);
}

void CBaseServer::TriggerPlayerJoined(CNetMachine* pClient)
{
    CArgumentArray Arguments;
    AddClient(Arguments, pClient);
    m_Events.m_pPlayerJoined->Trigger(Arguments);
}

void CBaseServer::TriggerPlayerQuit(CNetMachine* pClient, uint32_t Reason)
{
    CArgumentArray Arguments;
    AddClient(Arguments, pClient);
    // The reason is passed to scripts as a signed 32-bit number.
    Arguments.AddNumber(static_cast<int32_t>(Reason));
    m_Events.m_pPlayerQuit->Trigger(Arguments);
}

bool CBaseServer::TriggerPlayerChat(CNetMachine* pClient, const char* pszText, size_t Length)
{
    CArgumentArray Arguments;
    AddClient(Arguments, pClient);
    // The text goes to scripts with the Length given, before UserChat builds its NUL-trimmed line.
    Arguments.AddString(pszText, Length);
    return TriggerCancellable(m_Events.m_pPlayerChat, Arguments);
}

bool CBaseServer::TriggerPlayerCommand(CNetMachine* pClient, const std::string& Name, const std::string& Parameters)
{
    CArgumentArray Arguments;
    AddClient(Arguments, pClient);
    Arguments.AddString(Name.data(), Name.size());
    Arguments.AddString(Parameters.data(), Parameters.size());
    return TriggerCancellable(m_Events.m_pPlayerCommand, Arguments);
}

// The frame time is the event's only argument, so pFrameTime must not be null.
void CBaseServer::OnProcess(const FrameTimeInfo* pFrameTime)
{
    CArgumentArray Arguments;
    Arguments.AddNumber(pFrameTime->m_fFrameTime);
    m_Events.m_pProcess->Trigger(Arguments);
}
