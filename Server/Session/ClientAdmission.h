// CClientAdmission: admission of game clients and their departure. It checks each connection
// request (ban, protocol, version, password, nickname, game, uniqueness, capacity), creates the
// client record in the machine table, sends the joining data, checks the proof of game files,
// runs the join sequence and cleans up when a client leaves. It reaches the server only through
// its host (IAdmissionHost), which it borrows; everything runs on the main thread in the network
// step of the main loop, except the join password's bcrypt check, which runs on a checker thread
// of its own (about 76 ms each: guessers must not stall the game) and is finished in a later pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Engine/PasswordChecker.h"
#include "Server/Session/AdmissionHost.h"
#include "Server/Session/UnadmittedPeers.h"

class CGTAClient;
class CNetMachine;

namespace Tarnwell3D
{
class CBinaryReader;
class Stream;
} // namespace Tarnwell3D

// Carried by the transport's disconnect.
enum eDisconnectReason : uint32_t
{
    DISCONNECT_SERVER_FULL = 1,
    DISCONNECT_UNSUPPORTED_CLIENT = 2,
    DISCONNECT_WRONG_GAME = 3,
    DISCONNECT_WRONG_PASSWORD = 4,
    DISCONNECT_LEFT = 6, // the client left without giving a reason
    DISCONNECT_BANNED = 7,
    DISCONNECT_BAD_ADDRESS = 8, // the peer's address cannot be turned into text
    DISCONNECT_INVALID_NICKNAME = 9,
    DISCONNECT_NICKNAME_IN_USE = 12,
    DISCONNECT_BY_SCRIPT = 13,
    DISCONNECT_CHECKSUM_FAILED = 14,
};

class CClientAdmission
{
public:
    static constexpr uint32_t kProtocolVersion = 29;
    static constexpr uint16_t kMaxNicknameLength = 31;
    static constexpr size_t kAddressSize = 128;

    // The host is borrowed and outlives the admission.
    explicit CClientAdmission(IAdmissionHost& Host) : m_Host(Host) {}
    CClientAdmission(const CClientAdmission&) = delete;
    CClientAdmission& operator=(const CClientAdmission&) = delete;

    // A new transport peer: logs the attempt. False when it is refused at once (too many silent
    // connections from its address, or a script said no); else it proceeds to PACKET_CONNECT.
    bool OnPlayerConnect(void* pPeer);
    // Drops the peers that have not sent PACKET_CONNECT within the time allowed; once per pass.
    void DropSilentPeers(uint64_t NowMs);
    // PACKET_CONNECT from a peer without a client record: refuses it (warning and disconnect with
    // the reason of the first failing check) or admits it and sends the joining data. With a join
    // password the checks after the password wait for its answer (FinishPasswordChecks).
    void ProcessConnect(void* pPeer, Tarnwell3D::Stream* pPayload);
    // Goes on with the requests whose password answer has come; once per pass.
    void FinishPasswordChecks();
    // Whether requests still wait for their password answer.
    bool HasPasswordChecks() const { return !m_Checking.empty(); }
    // PACKET_ANTICHEAT from a client that has not passed yet: marks it passed or refuses it.
    void ProcessAnticheat(CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
    // PACKET_JOINED_GAME from a client that passed: the join sequence (again on a repeat).
    void ProcessJoinedGame(CNetMachine* pClient);
    // PACKET_DISCONNECT: departure with the reason given (6 when unreadable), then the transport
    // disconnect with the same reason.
    void ProcessDisconnect(void* pPeer, Tarnwell3D::Stream* pPayload);
    // Departure: the peer's client record, if any, is cleaned up and leaves its slot whatever the
    // reason, and every admitted peer is told. Nothing happens for a peer without a record.
    void OnPlayerDisconnect(void* pPeer, uint32_t Reason);

    // Whether a client version (major, minor, patch, build) is not older than the oldest one.
    static bool IsVersionAllowed(const uint32_t Version[4], const int Oldest[4]);
    // Whether an occupied slot, the console's included, has this name without regard to case.
    bool IsNameInUse(const char* pszName) const;

private:
    // What a connection request holds after its password, read but not yet judged.
    struct tRequestRest
    {
        bool m_bNameRead = false; // a length within 1..kMaxNicknameLength was there
        uint16_t m_NameLength = 0;
        char m_szName[kMaxNicknameLength + 1] = {};
        bool m_bGameRead = false;
        uint8_t m_Game = 0;
    };
    // A request waiting for its password answer (or, when the checker's queue was full, its turn).
    struct tChecking
    {
        uint64_t m_Ticket;
        bool m_bSubmitted;
        std::string m_Password;
        tRequestRest m_Rest;
    };

    static tRequestRest ReadRest(Tarnwell3D::CBinaryReader& Reader);
    // The checks after the password, in their order, then the admission.
    void ContinueConnect(void* pPeer, const char* pszAddress, const tRequestRest& Rest);
    // Warns "CONNECT: <who> revoked connection [<tag>]" and disconnects the peer.
    void Refuse(void* pPeer, uint32_t Reason, const char* pszWho, const char* pszTag);
    // Renders the peer's address without the port; false when it cannot be.
    bool GetAddress(void* pPeer, char (&szAddress)[kAddressSize]);
    void Admit(void* pPeer, int Slot, int32_t Game, const char* pszName);
    void SendJoiningData(CNetMachine* pClient);

    IAdmissionHost& m_Host;
    // Peers refused at connection: their requests in flight are ignored until they go.
    std::unordered_set<void*> m_RefusedPeers;
    CUnadmittedPeers m_Unadmitted;
    std::unordered_map<void*, tChecking> m_Checking; // by peer; a peer that leaves is forgotten
    uint64_t m_NextTicket = 1;
    Tarnwell3D::CPasswordChecker m_PasswordChecker; // last: its thread stops before the rest goes
};
