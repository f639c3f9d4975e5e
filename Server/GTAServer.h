// CGTAServer: the server for the GTA games: CBaseServer plus the game registry, the script constants,
// the anticheat file list and the game-specific settings of server.xml (world sync, pickups, the
// GTA IV session, vehicle colours). One per process, owned by the entry; main thread only.
#pragma once

#include <string>
#include <vector>

#include "Engine/DefineHandlers.h"
#include "Server/AnticheatList.h"
#include "Server/BaseServer.h"
#include "Server/ClientAdmission.h"
#include "Server/ClientMessageDispatch.h"
#include "Server/ElementEvents.h"
#include "Server/GTAServerManager.h"
#include "Server/Peer2PeerSystem.h"
#include "Server/VehicleColours.h"
#include "Server/World.h"

enum eGameId : int32_t
{
    GAME_UNKNOWN = 0,
    GAME_GTA_III = 1,
    GAME_GTA_VC = 2,
    GAME_GTA_SA = 3,
    GAME_GTA_IV = 5,
    GAME_BULLY = 7,
    GAME_MAFIA_ONE = 10,
    GAME_MAFIA_TWO = 11,
    GAME_MAFIA_THREE = 12,
    GAME_MAFIA_ONE_DE = 13,
};

class CGTAServer : public CBaseServer
{
public:
    using tAnticheatFile = CAnticheatList::tFile;

    explicit CGTAServer(Tarnwell3D::Context* pContext);
    CGTAServer(Tarnwell3D::Context* pContext, CNetSystem* pTransport);
    // Stops the resources while the world they made still exists.
    ~CGTAServer() override;

    // The general settings first; then the game's. False stops start-up (the reason is logged).
    bool ParseConfig(const CServerConfiguration& Config) override;

    // The constants scripts see: the server's, the element kinds and the game header's.
    const Tarnwell3D::CDefineHandlers& GetDefines() { return GetScripting().GetDefineHandlers(); }
    CVehicleColours& GetVehicleColours() { return m_VehicleColours; }
    const std::vector<tAnticheatFile>& GetAnticheatFiles() const { return m_Anticheat.GetFiles(); }
    const CAnticheatList& GetAnticheat() const { return m_Anticheat; }
    // Digests the server's copy src (read through the file system) of the client's file path and
    // adds it to the files every client must prove; false, after a warning, when src is blank or
    // cannot be read.
    bool AddFileToAnticheat(const char* pszPath, const char* pszSource);

    // Transport events and client messages, routed to admission and dispatch.
    bool OnPlayerConnect(void* pPeer) override;
    void OnPlayerDisconnect(void* pPeer, uint32_t Reason) override;
    void ProcessPacket(const tPeerInfo& Peer, uint32_t Id, Tarnwell3D::Stream* pPayload) override;
    // A client was just admitted: it is sent the files it must prove.
    virtual void OnPlayerJoin(CNetMachine* pClient);
    // A client joined the game: the world state is sent to it here.
    virtual void OnPlayerJoined(CNetMachine* pClient);
    CClientAdmission& GetAdmission() { return m_Admission; }
    CNetObjectMgr* GetElementManager() override { return &m_Elements; }
    CGTAServerManager& GetElements() { return m_Elements; }
    CWorld& GetWorld() { return m_World; }
    CPeer2PeerSystem& GetPeer2Peer() { return m_Peer2Peer; }
    bool SyncsLocalEntities() const { return m_bSyncLocalEntities; }
    float GetPickupStreamInDistance() const { return m_PickupStreamInDistance; }
    float GetPickupStreamOutDistance() const { return m_PickupStreamOutDistance; }
    bool IsTimeSync() const { return m_bTimeSync; }
    bool IsWeatherSync() const { return m_bWeatherSync; }
    bool IsIVNativeMultiplayer() const { return m_bIVNativeMultiplayer; }
    int32_t GetIVGameMode() const { return m_IVGameMode; }
    int32_t GetIVEpisode() const { return m_IVEpisode; }
    float GetMinuteDuration() const { return m_MinuteDuration; }

protected:
    friend class CClientAdmission; // creates the client records
    CNetMachine* NewMachine() override;
    // Drops the connections that stayed silent too long, advances the world, then the base pass
    // (the scripts' OnProcess handlers see the world already advanced).
    void OnProcess(const Tarnwell3D::FrameTimeInfo* pFrameTime) override;

private:
    void Initialise();
    void ReadAnticheatFiles(const CServerConfiguration& Config);
    void ReadConstantHeader();

    CVehicleColours m_VehicleColours;
    CAnticheatList m_Anticheat;
    CElementEvents m_ElementEvents{GetResourceMgr().GetEventHandlers()}; // outlives the manager
    CGTAServerManager m_Elements{this};                                  // before admission and dispatch, which use it
    CClientAdmission m_Admission{*this};
    CClientMessageDispatch m_Dispatch{*this};
    CWorld m_World{&m_Machines};
    CPeer2PeerSystem m_Peer2Peer{m_Elements};
    bool m_bSyncLocalEntities = false;
    float m_PickupStreamInDistance = 50.0f;
    float m_PickupStreamOutDistance = 100.0f;
    bool m_bTimeSync = true;
    bool m_bWeatherSync = true;
    bool m_bIVNativeMultiplayer = false;
    int32_t m_IVGameMode = 8;
    int32_t m_IVEpisode = -1;
    float m_MinuteDuration = 1.0f;
};
