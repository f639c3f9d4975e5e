// IAdmissionHost: what client admission needs of the server it runs in: the settings record, the
// join password, the ban list, the anticheat files, the machine table, the peer operations of the
// transport, and the server's part of each stage of a client's life (connecting, admitted, joined,
// leaving). The game server implements it; tests implement a small fake. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CAnticheatList;
class CBanList;
class CIPAddress;
class CNetMachine;
class CNetMachines;
class CNetObject;
class CVarSystem;
class Packet;
struct tServerSettings;

namespace Tarnwell3D
{
class CSecurePassword;
}

class IAdmissionHost
{
public:
    virtual ~IAdmissionHost() = default;

    virtual const tServerSettings& GetSettings() const = 0;
    // What scripts may change while clients come and go.
    virtual const Tarnwell3D::CSecurePassword& GetPassword() const = 0;
    virtual const CVarSystem& GetCVars() const = 0;
    virtual const std::string& GetServerName() const = 0;
    virtual const std::string& GetGameMode() const = 0;
    virtual CBanList& GetBanList() = 0;
    virtual const CAnticheatList& GetAnticheat() const = 0;
    // The registry's name of a game id, or null for an id it does not know.
    virtual const char* GetGameName(int32_t Game) const = 0;

    // The client table and a new, unplaced client record of the game's class (the caller adopts
    // its first reference).
    virtual CNetMachines& GetMachines() = 0;
    virtual CNetMachine* NewMachine() = 0;

    // The transport: a peer's address as text without the port or as an address (false when it
    // cannot be rendered), its disconnect with a reason, and a message to every peer.
    virtual bool GetPeerAddress(void* pPeer, char* pszAddress, size_t Size) = 0;
    virtual bool GetPeerAddress(void* pPeer, CIPAddress& Address) = 0;
    virtual void DisconnectPeer(void* pPeer, uint32_t Reason) = 0;
    virtual void SendToEveryPeer(Packet& Message) = 0;

    // A new peer from this address; true when a script refused it.
    virtual bool OnPeerConnecting(const char* pszAddress) = 0;
    // The client has its slot; called before its joining data is sent.
    virtual void OnClientAdmitted(CNetMachine* pClient) = 0;
    // The running resources, for the client that joins the game.
    virtual void WriteRunningResources(Packet& Message) const = 0;
    // The client joined the game and has the resource list; its player element is sent after.
    virtual void OnClientJoined(CNetMachine* pClient) = 0;
    // The client's player element, or null.
    virtual const CNetObject* GetPlayerElement(CNetMachine* pClient) const = 0;
    // The client is leaving and still holds its slot.
    virtual void OnClientLeaving(CNetMachine* pClient, uint32_t Reason) = 0;
};
