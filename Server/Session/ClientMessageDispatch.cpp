// CClientMessageDispatch: the gate by admission state and the table from message id to handler,
// with the handlers of the messages that are neither admission nor element state (chat, commands,
// client state, key binds, network events).
#include "Server/Session/ClientMessageDispatch.h"

#include <algorithm>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/GTAClient.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Scripting/KeyBinds.h"
#include "Server/Session/ClientAdmission.h"
#include "Server/Session/ElementMessages.h"
#include "Multiplayer/NetMachines.h"
#include "Scripting/NetworkHandlers.h"
#include "Server/World/GTAServerManager.h"
#include "Server/Session/Peer2PeerSystem.h"
#include "Server/Services/ServerSettings.h"

using namespace Tarnwell3D;

namespace
{
// The GTA IV relays copy the opaque remainder through a block of this size.
constexpr size_t kRelayBlock = 4096;
// Transport channel that SendRelay uses for both relay kinds; the replies built further down go on
// channel 0 instead.
constexpr uint8_t kRelayChannel = 2;
// Highest slot index that a relay target or a session info query may name; a larger index is
// dropped before the machine table is asked.
constexpr uint32_t kLastClientIndex = 255;

// A uint32-length-prefixed text that must lie entirely inside the message.
bool ReadSizedText(CBinaryReader& Reader, uint32_t MinLength, uint32_t MaxLength, std::string& Text)
{
    uint32_t Length;
    // The length is checked against the bytes left before anything is allocated, so a claimed
    // length of, say, 4000000000 in a 20-byte message fails here instead of resizing the string.
    // On failure Text is left as it was.
    if (!Reader.ReadUInt32(&Length) || Length < MinLength || Length > MaxLength || Length > Reader.GetRemaining())
        return false;
    Text.resize(Length);
    // Resizing first lets the bytes be read straight into the string's buffer; a zero length skips
    // the read, so an empty text with a valid length word succeeds.
    return Length == 0 || Reader.Read(&Text[0], Length);
}

// ---- Admission --------------------------------------------------------------------------------

void HandleJoinedGame(IDispatchHost& Server, CGTAClient* pClient, Stream*)
{
    // The payload is ignored. The gate in ProcessPacket only lets this through once the client has
    // passed the anticheat check.
    Server.GetAdmission().ProcessJoinedGame(pClient);
}

void HandleDisconnect(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    // ProcessDisconnect works by peer rather than by client record, because it ends in the
    // transport disconnect of that peer.
    Server.GetAdmission().ProcessDisconnect(pClient->GetPeer(), pPayload);
}

// ---- Client state -----------------------------------------------------------------------------

void HandleClientState(IDispatchHost&, CGTAClient* pClient, Stream* pPayload)
{
    uint8_t Accepts = 0; // a missing byte clears the flag
    CBinaryReader(pPayload).ReadUInt8(&Accepts);
    // Any nonzero byte sets the flag; 2 counts the same as 1.
    pClient->SetAcceptsElements(Accepts != 0);
}

void HandleCameraInterior(IDispatchHost&, CGTAClient* pClient, Stream* pPayload)
{
    uint8_t Interior;
    if (CBinaryReader(pPayload).ReadUInt8(&Interior)) // a message without its byte changes nothing
        pClient->SetCameraInterior(Interior);
}

// ---- Chat and commands: read and checked here; chat and the command handlers take them over ---

void HandleChat(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    std::string Text;
    // Because && stops early, the chat allowance is only asked for once the text has been read
    // completely, so a malformed message never reaches TakeChatAllowance.
    if (CClientMessageDispatch::ReadChat(pPayload, Text) && Server.TakeChatAllowance(pClient))
        Server.UserChat(pClient, Text.data(), Text.size());
}

void HandleCommand(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    std::string Name;
    std::string Parameters;
    // Same order as chat: the allowance is only consulted after both the name and the parameters
    // have been read.
    if (CClientMessageDispatch::ReadCommand(pPayload, Name, Parameters) && Server.TakeChatAllowance(pClient))
        Server.PlayerCommand(pClient, Name, Parameters);
}

// ---- Network events ------------------------------------------------------------------------------

void HandleNetworkEvent(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    // The payload is handed over untouched, still positioned at its start.
    Server.GetNetworkHandlers().Receive(pClient, pPayload);
}

// ---- Key binds -----------------------------------------------------------------------------------

void HandleKeyEvent(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CKeySym Key;
    uint8_t Pressed;
    int32_t Repeat;
    CBinaryReader Reader(pPayload);
    // Expected layout is 15 bytes: pressed byte, scan code, key code, 16-bit modifiers, repeat.
    // The fields are read in that order straight into the key symbol.
    if (!Reader.ReadUInt8(&Pressed) || !Reader.ReadInt32(&Key.m_iScanCode) || !Reader.ReadInt32(&Key.m_iKeyCode) ||
        !Reader.ReadUInt16(&Key.m_usModifiers) || !Reader.ReadInt32(&Repeat))
        return; // a cut message fires nothing
    // Only the low bit of the pressed byte counts, so 0x03 means pressed and 0x02 means released.
    Server.GetKeyBinds().Trigger(pClient, Key, Repeat, (Pressed & 1) != 0);
}

// ---- Client-created entities --------------------------------------------------------------------

void HandleLocalVehicle(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    // Both client-created entity messages go to the same peer-to-peer handler and differ only in
    // the element type passed.
    Server.GetPeer2Peer().ProcessEntity(pClient, ELEMENT_VEHICLE, pPayload);
}

void HandleLocalPed(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    Server.GetPeer2Peer().ProcessEntity(pClient, ELEMENT_PED, pPayload);
}

// ---- GTA IV native session --------------------------------------------------------------------

// The target of a relay: a client in a slot, not refused by the session rules. Null to ignore.
CGTAClient* FindRelayTarget(IDispatchHost& Server, CGTAClient* pSender, uint16_t Target, uint16_t Tag)
{
    // A zero tag is refused here, as is any index above 255, so the machine table is never asked
    // for an out-of-range slot.
    if (Tag == 0 || Target > kLastClientIndex)
        return nullptr;
    // The cast relies on every machine being a CGTAClient. An empty slot yields null and the relay
    // is dropped.
    CGTAClient* pTarget = static_cast<CGTAClient*>(Server.GetMachines().GetMachine(Target));
    if (pTarget == nullptr)
        return nullptr;
    // Episodes are only compared when both sides are in a session. A sender in episode 1 and a
    // target in episode 2 are kept apart, but a target that has not joined a session receives the
    // relay whatever its episode.
    if (pTarget->IsInSession() && pSender->IsInSession() &&
        pTarget->GetSessionEpisode() != pSender->GetSessionEpisode())
        return nullptr;
    return pTarget;
}

// Appends every byte the payload still holds, one block at a time, and sends it to the target.
void SendRelay(CGTAClient* pTarget, Packet& Relay, Stream* pPayload)
{
    uint8_t Block[kRelayBlock];
    // Reads until the stream has nothing left. A 10000-byte remainder is appended as 4096, 4096
    // and 1808 bytes after the header the caller already wrote.
    for (size_t Read; (Read = pPayload->Read(Block, sizeof(Block))) > 0;)
        Relay.Write(Block, Read);
    // Sent at low priority without the reliable flag, on the relay channel.
    pTarget->SendPacket(&Relay, PACKETPRIORITY_LOW, PACKETFLAG_NONE, kRelayChannel); // nothing to the console
}

void HandleIVRelay(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    uint16_t Target;
    uint16_t Tag;
    // Incoming layout is target index, tag, then opaque bytes. With native multiplayer off, or a
    // header shorter than four bytes, the message is dropped without a reply.
    if (!Server.GetSettings().m_bIVNativeMultiplayer || !Reader.ReadUInt16(&Target) || !Reader.ReadUInt16(&Tag))
        return;
    CGTAClient* pTarget = FindRelayTarget(Server, pClient, Target, Tag);
    if (pTarget == nullptr)
        return;
    Packet Relay(PACKET_IV_RELAY);
    CBinaryWriter Writer(&Relay);
    // The outgoing header puts the sender's index where the target was, so the receiver learns who
    // sent it. The tag is copied unchanged.
    Writer.WriteUInt16(static_cast<uint16_t>(pClient->GetIndex()));
    Writer.WriteUInt16(Tag);
    SendRelay(pTarget, Relay, pPayload);
}

void HandleIVRelayChannel(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    uint16_t Channel;
    uint16_t Target;
    uint16_t Tag;
    // Same as the plain relay, with a leading 16-bit channel field. That field is copied into the
    // output unchecked and is separate from the transport channel the relay is sent on.
    if (!Server.GetSettings().m_bIVNativeMultiplayer || !Reader.ReadUInt16(&Channel) || !Reader.ReadUInt16(&Target) ||
        !Reader.ReadUInt16(&Tag))
        return;
    CGTAClient* pTarget = FindRelayTarget(Server, pClient, Target, Tag);
    if (pTarget == nullptr)
        return;
    Packet Relay(PACKET_IV_RELAY_CHANNEL);
    CBinaryWriter Writer(&Relay);
    Writer.WriteUInt16(Channel);
    Writer.WriteUInt16(static_cast<uint16_t>(pClient->GetIndex()));
    Writer.WriteUInt16(Tag);
    SendRelay(pTarget, Relay, pPayload);
}

void HandleIVSessionState(IDispatchHost&, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    uint8_t Unused;
    int8_t Value;
    // The first byte is read and discarded. A message shorter than two bytes changes nothing.
    if (!Reader.ReadUInt8(&Unused) || !Reader.ReadInt8(&Value))
        return;
    pClient->SetSessionEpisode(Value); // each value is kept as soon as it arrived
    if (Reader.ReadInt8(&Value))
        pClient->SetSessionGameMode(Value);
}

void HandleIVMatchRequest(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    int8_t Episode;
    if (!CBinaryReader(pPayload).ReadInt8(&Episode))
        return;
    // With a fixed game mode configured (anything but -1) and native multiplayer on, the client is
    // matched into that mode. For example, mode 3 and episode 1 give QuickMatch(3, 1).
    if (Server.GetSettings().m_IVGameMode != -1 && Server.GetSettings().m_bIVNativeMultiplayer)
    {
        pClient->QuickMatch(Server.GetSettings().m_IVGameMode, Episode);
        return;
    }
    // Otherwise the client's game mode is reset to -1 and its requested episode is stored before
    // it is told to host.
    pClient->SetSessionGameMode(-1);
    pClient->SetSessionEpisode(Episode);
    Packet HostDefault(PACKET_IV_HOST_DEFAULT); // the client then hosts a session of its own
    // The one-byte episode is widened to a 32-bit field in the reply.
    CBinaryWriter(&HostDefault).WriteInt32(Episode);
    pClient->SendPacket(&HostDefault, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

void HandleIVSessionInfo(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    uint8_t HasInfo;
    if (!Server.GetSettings().m_bIVNativeMultiplayer || !Reader.ReadUInt8(&HasInfo))
        return;
    // A zero flag erases whatever info was stored. Any other value means a length byte and that
    // many info bytes follow.
    if (HasInfo == 0)
    {
        pClient->ClearSessionInfo();
        return;
    }
    uint8_t Length;
    uint8_t Info[CGTAClient::kMaxSessionInfo];
    if (Reader.ReadUInt8(&Length) && Reader.Read(Info, Length)) // kept only when all of it arrived
        pClient->SetSessionInfo(Info, Length);
}

void HandleIVSessionInfoQuery(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    uint16_t Index;
    // A query for an index above 255, or a message too short to hold the index, gets no reply at
    // all.
    if (!Server.GetSettings().m_bIVNativeMultiplayer || !CBinaryReader(pPayload).ReadUInt16(&Index) ||
        Index > kLastClientIndex)
        return;
    const CGTAClient* pOther = static_cast<const CGTAClient*>(Server.GetMachines().GetMachine(Index));
    // An empty slot also gets no reply, so the asker cannot tell it apart from a dropped query.
    if (pOther == nullptr)
        return;
    Packet Reply(PACKET_IV_SESSION_INFO_REPLY);
    CBinaryWriter Writer(&Reply);
    Writer.WriteUInt16(Index);
    // Reply layout is the queried index, a has-info byte, and only when it is set, a one-byte
    // length followed by the stored bytes.
    Writer.WriteUInt8(pOther->HasSessionInfo() ? 1 : 0);
    if (pOther->HasSessionInfo())
    {
        Writer.WriteUInt8(static_cast<uint8_t>(pOther->GetSessionInfoLength()));
        Writer.Write(pOther->GetSessionInfo(), pOther->GetSessionInfoLength());
    }
    // Sent reliably on channel 0, unlike the relays.
    pClient->SendPacket(&Reply, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

void HandleIVJoinedSession(IDispatchHost&, CGTAClient* pClient, Stream* pPayload)
{
    int8_t Episode;
    if (!CBinaryReader(pPayload).ReadInt8(&Episode))
        return;
    pClient->SetSessionEpisode(Episode);
    // Marking the client as in a session is what makes FindRelayTarget start comparing its episode
    // with others.
    pClient->SetInSession(true);
}

using D = CClientMessageDispatch;

// Sorted by id (FindMessage searches it by halves). PACKET_CONNECT and PACKET_ANTICHEAT are taken
// by the gate before the table.
constexpr D::tMessage kMessages[] = {
    {PACKET_CONNECT, "PACKET_CONNECT", D::TO_SERVER, nullptr},
    {PACKET_CONNECT_ACCEPTED, "PACKET_CONNECT_ACCEPTED", D::TO_CLIENT, nullptr},
    {PACKET_JOINED_GAME, "PACKET_JOINED_GAME", D::TO_SERVER, HandleJoinedGame},
    {PACKET_SYNC, "PACKET_SYNC", D::BOTH_WAYS, ElementMessages::HandleSync},
    {PACKET_PLAYER, "PACKET_PLAYER", D::TO_CLIENT, nullptr},
    {PACKET_CHAT, "PACKET_CHAT", D::BOTH_WAYS, HandleChat},
    {PACKET_COMMAND, "PACKET_COMMAND", D::TO_SERVER, HandleCommand},
    {PACKET_RESOURCE_START, "PACKET_RESOURCE_START", D::TO_CLIENT, nullptr},
    {PACKET_RESOURCE_STOP, "PACKET_RESOURCE_STOP", D::TO_CLIENT, nullptr},
    {PACKET_NETWORK_EVENT, "PACKET_NETWORK_EVENT", D::BOTH_WAYS, HandleNetworkEvent},
    {PACKET_ELEMENT_CREATE, "PACKET_ELEMENT_CREATE", D::TO_CLIENT, nullptr},
    {PACKET_ELEMENT_DELETE, "PACKET_ELEMENT_DELETE", D::BOTH_WAYS, ElementMessages::HandleElementDelete},
    {PACKET_ELEMENT_SYNCER, "PACKET_ELEMENT_SYNCER", D::TO_CLIENT, nullptr},
    {PACKET_JOIN_COMPLETE, "PACKET_JOIN_COMPLETE", D::TO_CLIENT, nullptr},
    {PACKET_ELEMENT_PARENT, "PACKET_ELEMENT_PARENT", D::TO_CLIENT, nullptr},
    {PACKET_DISCONNECT, "PACKET_DISCONNECT", D::TO_SERVER, HandleDisconnect},
    {PACKET_GAME_MODE, "PACKET_GAME_MODE", D::TO_CLIENT, nullptr},
    {PACKET_ELEMENT_NAME, "PACKET_ELEMENT_NAME", D::TO_CLIENT, nullptr},
    {PACKET_CLIENT_LIST, "PACKET_CLIENT_LIST", D::TO_CLIENT, nullptr},
    {PACKET_CLIENT_ADD, "PACKET_CLIENT_ADD", D::TO_CLIENT, nullptr},
    {PACKET_CLIENT_REMOVE, "PACKET_CLIENT_REMOVE", D::TO_CLIENT, nullptr},
    {PACKET_ELEMENT_DATA, "PACKET_ELEMENT_DATA", D::TO_CLIENT, nullptr},
    {PACKET_ELEMENT_DATA_CLEAR, "PACKET_ELEMENT_DATA_CLEAR", D::TO_CLIENT, nullptr},
    {PACKET_CLIENT_DATA, "PACKET_CLIENT_DATA", D::TO_CLIENT, nullptr},
    {PACKET_CLIENT_DATA_CLEAR, "PACKET_CLIENT_DATA_CLEAR", D::TO_CLIENT, nullptr},
    {PACKET_CLIENT_PLAYER, "PACKET_CLIENT_PLAYER", D::TO_CLIENT, nullptr},
    {PACKET_KEY_EVENT, "PACKET_KEY_EVENT", D::TO_SERVER, HandleKeyEvent},
    {PACKET_ELEMENT_DIMENSION, "PACKET_ELEMENT_DIMENSION", D::TO_CLIENT, nullptr},
    {PACKET_SERVER_NAME, "PACKET_SERVER_NAME", D::TO_CLIENT, nullptr},
    {PACKET_CVARS, "PACKET_CVARS", D::TO_CLIENT, nullptr},
    {PACKET_REQUEST_SYNCER, "PACKET_REQUEST_SYNCER", D::TO_SERVER, ElementMessages::HandleRequestSyncer},
    {PACKET_CLIENT_STATE, "PACKET_CLIENT_STATE", D::TO_SERVER, HandleClientState},
    {PACKET_CLIENT_UPDATE, "PACKET_CLIENT_UPDATE", D::TO_CLIENT, nullptr},
    {PACKET_PED_VEHICLE_STATE, "PACKET_PED_VEHICLE_STATE", D::TO_CLIENT, nullptr},
    {PACKET_WORLD_CLOCK, "PACKET_WORLD_CLOCK", D::TO_CLIENT, nullptr},
    {PACKET_WORLD_WEATHER, "PACKET_WORLD_WEATHER", D::TO_CLIENT, nullptr},
    {PACKET_ELEMENT_MODEL, "PACKET_ELEMENT_MODEL", D::TO_CLIENT, nullptr},
    {PACKET_PED_ENTER_EXIT_VEHICLE, "PACKET_PED_ENTER_EXIT_VEHICLE", D::BOTH_WAYS,
     ElementMessages::HandlePedEnterExitVehicle},
    {PACKET_PED_WASTED, "PACKET_PED_WASTED", D::TO_SERVER, ElementMessages::HandlePedWasted},
    {PACKET_FADE_CAMERA, "PACKET_FADE_CAMERA", D::TO_CLIENT, nullptr},
    {PACKET_WORLD_TIMER, "PACKET_WORLD_TIMER", D::TO_CLIENT, nullptr},
    {PACKET_WORLD_SSV_BRIDGE, "PACKET_WORLD_SSV_BRIDGE", D::TO_CLIENT, nullptr},
    {PACKET_LOCAL_VEHICLE, "PACKET_LOCAL_VEHICLE", D::TO_SERVER, HandleLocalVehicle},
    {PACKET_LOCAL_RESULT, "PACKET_LOCAL_RESULT", D::TO_CLIENT, nullptr},
    {PACKET_LOCAL_PED, "PACKET_LOCAL_PED", D::TO_SERVER, HandleLocalPed},
    {PACKET_VEHICLE_COLOURS, "PACKET_VEHICLE_COLOURS", D::TO_CLIENT, nullptr},
    {PACKET_VEHICLE_FIX, "PACKET_VEHICLE_FIX", D::TO_CLIENT, nullptr},
    {PACKET_VEHICLE_LOCKED, "PACKET_VEHICLE_LOCKED", D::TO_CLIENT, nullptr},
    {PACKET_VEHICLE_ENGINE, "PACKET_VEHICLE_ENGINE", D::BOTH_WAYS, ElementMessages::HandleVehicleEngine},
    {PACKET_VEHICLE_SIREN, "PACKET_VEHICLE_SIREN", D::BOTH_WAYS, ElementMessages::HandleVehicleSiren},
    {PACKET_PED_FALL, "PACKET_PED_FALL", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_FALL>},
    {PACKET_PED_JUMP, "PACKET_PED_JUMP", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_JUMP>},
    {PACKET_PED_CROUCH, "PACKET_PED_CROUCH", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_CROUCH>},
    {PACKET_PED_UNCROUCH, "PACKET_PED_UNCROUCH", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_UNCROUCH>},
    {PACKET_PED_RELAY_A, "PACKET_PED_RELAY_A", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_RELAY_A>},
    {PACKET_GIVE_WEAPON, "PACKET_GIVE_WEAPON", D::TO_CLIENT, nullptr},
    {PACKET_WORLD_MINUTE_DURATION, "PACKET_WORLD_MINUTE_DURATION", D::TO_CLIENT, nullptr},
    {PACKET_PICKUP_COLLECTED, "PACKET_PICKUP_COLLECTED", D::TO_SERVER, ElementMessages::HandlePickupCollected},
    {PACKET_IV_RELAY, "PACKET_IV_RELAY", D::BOTH_WAYS, HandleIVRelay},
    {PACKET_IV_HOST_DEFAULT, "PACKET_IV_HOST_DEFAULT", D::TO_CLIENT, nullptr},
    {PACKET_IV_QUICK_MATCH, "PACKET_IV_QUICK_MATCH", D::TO_CLIENT, nullptr},
    {PACKET_IV_HOST_SESSION, "PACKET_IV_HOST_SESSION", D::TO_CLIENT, nullptr},
    {PACKET_IV_JOIN_SESSION, "PACKET_IV_JOIN_SESSION", D::TO_CLIENT, nullptr},
    {PACKET_IV_SESSION_STATE, "PACKET_IV_SESSION_STATE", D::TO_SERVER, HandleIVSessionState},
    {PACKET_IV_MATCH_REQUEST, "PACKET_IV_MATCH_REQUEST", D::TO_SERVER, HandleIVMatchRequest},
    {PACKET_IV_SESSION_INFO, "PACKET_IV_SESSION_INFO", D::TO_SERVER, HandleIVSessionInfo},
    {PACKET_IV_SESSION_INFO_QUERY, "PACKET_IV_SESSION_INFO_QUERY", D::TO_SERVER, HandleIVSessionInfoQuery},
    {PACKET_IV_SESSION_INFO_REPLY, "PACKET_IV_SESSION_INFO_REPLY", D::TO_CLIENT, nullptr},
    {PACKET_IV_RELAY_CHANNEL, "PACKET_IV_RELAY_CHANNEL", D::BOTH_WAYS, HandleIVRelayChannel},
    {PACKET_PED_RELAY_B, "PACKET_PED_RELAY_B", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_RELAY_B>},
    {PACKET_PED_RELAY_C, "PACKET_PED_RELAY_C", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_RELAY_C>},
    {PACKET_PED_RELAY_D, "PACKET_PED_RELAY_D", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_RELAY_D>},
    {PACKET_PED_RELAY_E, "PACKET_PED_RELAY_E", D::BOTH_WAYS, ElementMessages::HandlePedRelayE},
    {PACKET_PED_RELAY_F, "PACKET_PED_RELAY_F", D::BOTH_WAYS, ElementMessages::HandlePedRelay<PACKET_PED_RELAY_F>},
    {PACKET_ANTICHEAT, "PACKET_ANTICHEAT", D::BOTH_WAYS, nullptr},
    {PACKET_ELEMENT_INTERIOR, "PACKET_ELEMENT_INTERIOR", D::TO_CLIENT, nullptr},
    {PACKET_CAMERA_INTERIOR, "PACKET_CAMERA_INTERIOR", D::BOTH_WAYS, HandleCameraInterior},
    {PACKET_IV_JOINED_SESSION, "PACKET_IV_JOINED_SESSION", D::TO_SERVER, HandleIVJoinedSession},
    {PACKET_PLAYER_POSITION, "PACKET_PLAYER_POSITION", D::TO_CLIENT, nullptr},
};

// Checks that each entry's id is strictly less than the next one's, so a repeated id fails as well
// as a misplaced one. The binary search in FindMessage needs both.
constexpr bool IsSortedById(const D::tMessage* pFirst, const D::tMessage* pLast)
{
    for (const D::tMessage* pEntry = pFirst; pEntry + 1 < pLast; ++pEntry)
    {
        if (!(pEntry->m_Id < (pEntry + 1)->m_Id))
            return false;
    }
    return true;
}
// Evaluated at compile time, so an entry added out of order stops the build instead of silently
// hiding handlers from the search.
static_assert(IsSortedById(std::begin(kMessages), std::end(kMessages)),
              "kMessages must be sorted by id, without repeats");
} // namespace

const CClientMessageDispatch::tMessage* CClientMessageDispatch::FindMessage(uint32_t Id)
{
    const tMessage* pEnd = std::end(kMessages);
    // lower_bound returns the first entry whose id is not less than Id.
    const tMessage* pFound = std::lower_bound(std::begin(kMessages), pEnd, Id,
                                              [](const tMessage& M, uint32_t Value) { return M.m_Id < Value; });
    // An unknown id lands on the next larger entry, or the end, and the equality test turns that
    // into null.
    return pFound != pEnd && pFound->m_Id == Id ? pFound : nullptr;
}

bool CClientMessageDispatch::ReadChat(Stream* pPayload, std::string& Text)
{
    CBinaryReader Reader(pPayload);
    // Any length up to the bytes left is accepted at this point; overlong text is trimmed below
    // rather than refused.
    if (!ReadSizedText(Reader, 0, UINT32_MAX, Text))
        return false;
    if (Text.size() > kMaxChatLength)
    {
        size_t Cut = kMaxChatLength;
        // Text[Cut] is the first byte to be dropped. If it is a continuation byte (10xxxxxx), its
        // character began earlier, so Cut steps back onto that character's lead byte and the whole
        // character goes. With a limit of 4 and text "abcé…", byte 4 is the second byte of é, so
        // Cut becomes 3 and "abc" is kept.
        while (Cut > 0 && (static_cast<uint8_t>(Text[Cut]) & 0xC0) == 0x80)
            --Cut; // never half a UTF-8 character
        Text.resize(Cut);
    }
    return true;
}

bool CClientMessageDispatch::ReadCommand(Stream* pPayload, std::string& Name, std::string& Parameters)
{
    CBinaryReader Reader(pPayload);
    // The name must have at least one byte. Both texts must be present, though the parameters may
    // be empty. If the name fails, the parameters are never read.
    return ReadSizedText(Reader, 1, kMaxCommandLength, Name) && ReadSizedText(Reader, 0, kMaxCommandLength, Parameters);
}

void CClientMessageDispatch::ProcessPacket(const tPeerInfo& Peer, uint32_t Id, Stream* pPayload)
{
    // Every machine this server creates is a CGTAClient; the console has no peer and is never found.
    CGTAClient* pClient = static_cast<CGTAClient*>(m_Server.GetMachines().GetMachineFromPeer(Peer.peer));
    // PACKET_CONNECT is only acted on from a peer without a client record, so a repeat from an
    // admitted client is ignored.
    if (Id == PACKET_CONNECT)
    {
        if (pClient == nullptr)
            m_Server.GetAdmission().ProcessConnect(Peer.peer, pPayload);
        return;
    }
    // Every other message from a peer without a record is dropped, including one still waiting on
    // its password check.
    if (pClient == nullptr)
        return;
    // Until the anticheat check is passed, PACKET_ANTICHEAT is the only message that does
    // anything; all others, PACKET_DISCONNECT included, are dropped here.
    if (!pClient->HasPassedAnticheat())
    {
        if (Id == PACKET_ANTICHEAT)
            m_Server.GetAdmission().ProcessAnticheat(pClient, pPayload);
        return;
    }
    const tMessage* pMessage = FindMessage(Id);
    // Drops unknown ids, entries whose direction lacks the TO_SERVER bit, and entries without a
    // handler. That covers PACKET_ANTICHEAT once the client has passed, since its table entry has
    // no handler.
    if (pMessage == nullptr || (pMessage->m_Direction & TO_SERVER) == 0 || pMessage->m_pHandler == nullptr)
        return;
    pMessage->m_pHandler(m_Server, pClient, pPayload);
}
