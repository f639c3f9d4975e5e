// CClientMessageDispatch: the table of game message ids in both directions and the server's
// dispatch of what clients send: the gate by admission state (no record: only PACKET_CONNECT;
// record without the file check passed: only PACKET_ANTICHEAT; passed: everything else), then the
// handler of the id. It reaches the server only through its host (IDispatchHost), which it
// borrows; main thread only, in the network step of the main loop. Nothing a client sends here disconnects it or stops
// the server.
#pragma once

#include <cstdint>
#include <string>

#include "Server/Session/DispatchHost.h"

class CGTAClient;
struct tPeerInfo;

namespace Tarnwell3D
{
class Stream;
}

class CClientMessageDispatch
{
public:
    enum eDirection : uint8_t
    {
        TO_CLIENT = 1,
        TO_SERVER = 2,
        BOTH_WAYS = TO_CLIENT | TO_SERVER,
    };

    // A message from an admitted client whose check has passed; the payload lives for the call.
    using Handler = void (*)(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);

    struct tMessage
    {
        uint32_t m_Id;
        const char* m_pszName;
        eDirection m_Direction;
        Handler m_pHandler; // null for a message the server only sends
    };

    // Largest command name and command parameters a client may send.
    static constexpr uint32_t kMaxCommandLength = 4096;
    // Longest chat line kept, in bytes, like the console's command limit: a longer one is cut (at a
    // character boundary), so one line cannot be multiplied into megabytes by the relay to all.
    static constexpr size_t kMaxChatLength = 255;

    // The host is borrowed and outlives the dispatch.
    explicit CClientMessageDispatch(IDispatchHost& Host) : m_Server(Host) {}
    CClientMessageDispatch(const CClientMessageDispatch&) = delete;
    CClientMessageDispatch& operator=(const CClientMessageDispatch&) = delete;

    // Passes one received message through the gate to its handler; anything the gate or the table
    // does not accept is ignored silently.
    void ProcessPacket(const tPeerInfo& Peer, uint32_t Id, Tarnwell3D::Stream* pPayload);

    // The table entry of the id, or null for a free id.
    static const tMessage* FindMessage(uint32_t Id);

    // The text of a client's PACKET_CHAT (uint32 length, the bytes), cut to kMaxChatLength bytes.
    // False, with nothing allocated, when the length is beyond the bytes the message still holds.
    static bool ReadChat(Tarnwell3D::Stream* pPayload, std::string& Text);
    // The name (1 to 4096 bytes) and parameters (at most 4096) of a PACKET_COMMAND. False, with
    // nothing allocated beyond what arrived, when a length is out of range or not all there.
    static bool ReadCommand(Tarnwell3D::Stream* pPayload, std::string& Name, std::string& Parameters);

private:
    IDispatchHost& m_Server;
};
