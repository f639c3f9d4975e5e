// CNetMachine: one participant as the server sees it: a connected client, or the console in
// slot 255. It carries the identity, address, transport peer, rights, player id and the script
// data that is replicated to every client. The machine table (CNetMachines) owns machines
// through Strong references; everything here runs on the main thread.
// Lifecycle: created when admission accepts a client, placed by CNetMachines::AddMachine; once
// CNetMachines::RemoveMachine has run the machine is departed (index -1, no peer) and every
// operation that would reach the network does nothing and reports failure.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/ArgumentMap.h"
#include "Engine/TarnwellReference.h"
#include "Multiplayer/NetworkId.h"
#include "Network/IPAddress.h"
#include "Network/NetSystem.h"

class CNetMachines;
class CNetObjectMgr;
class Packet;

namespace Tarnwell3D
{
class Stream;
}

class CNetMachine : public Tarnwell3D::CBaseObject
{
public:
    // Both pointers are borrowed and must outlive the machine; either may be null (tests).
    CNetMachine(CNetMachines* machines, CNetObjectMgr* manager);

    // The script class "Client" once the manager registered it; null before that.
    Tarnwell3D::ReflectedClass* GetReflectedClass() override;

    int32_t GetIndex() const { return m_Index; }
    // False once the machine has left its slot.
    bool IsPresent() const { return m_Index >= 0; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name ? name : ""; }
    const std::string& GetGameName() const { return m_GameName; }
    void SetGameName(const char* name) { m_GameName = name ? name : ""; }
    int32_t GetGame() const { return m_Game; }
    void SetGame(int32_t game) { m_Game = game; }
    const CIPAddress& GetAddress() const { return m_Address; }
    void SetAddress(const CIPAddress& address) { m_Address = address; }
    void* GetPeer() const { return m_pPeer; }
    CNetObjectMgr* GetManager() const { return m_pManager; }

    bool IsJoined() const { return m_bJoined; }
    void SetJoined(bool joined) { m_bJoined = joined; }
    bool IsConsole() const { return m_bConsole; }
    void SetConsole(bool console) { m_bConsole = console; }
    bool AcceptsElements() const { return m_bAcceptsElements; }
    void SetAcceptsElements(bool accepts) { m_bAcceptsElements = accepts; }
    bool IsAdministrator() const { return m_bAdministrator; }
    // Stores the right and, when it changed, tells every client (SendUpdate).
    void SetAdministrator(bool administrator);

    int32_t GetPlayerId() const { return m_PlayerId; }
    // Stores the player element's id (INVALID_NETWORK_ID for none) and, when it changed, tells
    // every client (PACKET_CLIENT_PLAYER). Returns whether it changed.
    bool SetPlayerId(int32_t id);
    // Tells this client which element is its player (PACKET_PLAYER); only once it has joined.
    // Pass INVALID_NETWORK_ID while the element does not yet exist for the client.
    bool SendPlayerId(int32_t id);
    // PACKET_CLIENT_UPDATE with this machine's flags to every client.
    bool SendUpdate();

    // Script data. SetData stores a copy of value (null or a nil value removes the key) and,
    // with sync, tells every client first. False, with nothing sent or stored, when the machine
    // has left or the value cannot be copied or, with sync, has no wire form.
    bool SetData(const char* key, const Tarnwell3D::CArgument* value, bool sync);
    // The stored value (borrowed until the data changes), or null.
    Tarnwell3D::CArgument* GetData(const char* key) const { return m_Data.Get(key); }
    // Removes the key and tells every client; false when the key was not there.
    bool RemoveData(const char* key);
    // Empties the data and tells every client.
    void ClearData();
    const Tarnwell3D::CArgumentMap& GetDataMap() const { return m_Data; }

    // To this machine's peer. False without sending for the console, a machine that has left,
    // or when there is no transport.
    bool SendPacket(Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel);
    // Asks the transport to disconnect the client; false for the console or once it has left.
    bool Disconnect(uint32_t reason);
    // 0 for the console; the transport's last round trip in milliseconds otherwise.
    uint32_t GetPing() const;
    // The machine record of the client-list messages: flags, game id, player id, name, data map.
    bool Write(Tarnwell3D::Stream* stream) const;
    // Bit 0 administrator, bit 1 console.
    uint8_t GetFlags() const;

private:
    friend class CNetMachines; // places the machine in a slot and takes it out

    // To every admitted client; nothing for a machine that has left.
    bool Broadcast(Packet* packet);

    CNetMachines* m_pMachines;
    CNetObjectMgr* m_pManager;
    CIPAddress m_Address;
    void* m_pPeer = nullptr;
    std::string m_GameName;
    int32_t m_Game = 0;
    int32_t m_Index = -1;
    std::string m_Name;
    int32_t m_PlayerId = INVALID_NETWORK_ID;
    Tarnwell3D::CArgumentMap m_Data;
    bool m_bJoined = false;
    bool m_bAdministrator = false;
    bool m_bConsole = false;
    bool m_bAcceptsElements = true;
};
