// CGTAServer: the server for the GTA games: CBaseServer plus the game registry, the script constants,
// the anticheat file list and the game-specific settings of server.xml (world sync, pickups, the
// GTA IV session, vehicle colours). One per process, owned by the entry; main thread only.
#pragma once

#include <string>
#include <vector>

#include "Engine/DefineHandlers.h"
#include "Server/Session/AnticheatList.h"
#include "Server/App/BaseServer.h"
#include "Server/Session/ClientAdmission.h"
#include "Server/Session/ClientMessageDispatch.h"
#include "Server/World/ElementEvents.h"
#include "Server/World/GameIds.h"
#include "Server/World/GTAServerManager.h"
#include "Server/Session/Peer2PeerSystem.h"
#include "Server/World/VehicleColours.h"
#include "Server/World/World.h"

class CGTAServer : public CBaseServer
{
public:
    using tAnticheatFile = CAnticheatList::tFile;

    CGTAServer(Tarnwell3D::Context* pContext, CNetSystem* pTransport);
    // Stops the resources while the world they made still exists.
    ~CGTAServer() override;

    // The general settings first; then the game's. False stops start-up (the reason is logged).
    bool ParseConfig(const CServerConfiguration& Config) override;

    // The constants scripts see: the server's, the element kinds and the game header's.
    const Tarnwell3D::CDefineHandlers& GetDefines() { return GetScripting().GetDefineHandlers(); }
    CVehicleColours& GetVehicleColours() { return m_VehicleColours; }
    const std::vector<tAnticheatFile>& GetAnticheatFiles() const { return m_Anticheat.GetFiles(); }
    // Digests the server's copy src (read through the file system) of the client's file path and
    // adds it to the files every client must prove; false, after a warning, when src is blank or
    // cannot be read.
    bool AddFileToAnticheat(const char* pszPath, const char* pszSource);

    // Transport events and client messages, routed to admission and dispatch.
    bool OnPlayerConnect(void* pPeer) override;
    void OnPlayerDisconnect(void* pPeer, uint32_t Reason) override;
    void ProcessPacket(const tPeerInfo& Peer, uint32_t Id, Tarnwell3D::Stream* pPayload) override;
    CClientAdmission& GetAdmission() { return m_Admission; }
    CGTAServerManager& GetElements() { return m_Elements; }
    CWorld& GetWorld() { return m_World; }
    CPeer2PeerSystem& GetPeer2Peer() { return m_Peer2Peer; }

protected:
    CNetObjectMgr* GetElementManager() override { return &m_Elements; }
    CNetMachine* NewMachine() override;
    // Drops the connections that stayed silent too long, advances the world, then the base pass
    // (the scripts' OnProcess handlers see the world already advanced).
    void OnProcess(const Tarnwell3D::FrameTimeInfo* pFrameTime) override;

private:
    // The server as admission sees it (Server/GTAServerAdmissionHost.cpp).
    class CAdmissionHost final : public IAdmissionHost
    {
    public:
        explicit CAdmissionHost(CGTAServer& Server) : m_Server(Server) {}
        const tServerSettings& GetSettings() const override;
        const Tarnwell3D::CSecurePassword& GetPassword() const override;
        const CVarSystem& GetCVars() const override;
        const std::string& GetServerName() const override;
        const std::string& GetGameMode() const override;
        CBanList& GetBanList() override;
        const CAnticheatList& GetAnticheat() const override;
        const char* GetGameName(int32_t Game) const override;
        CNetMachines& GetMachines() override;
        CNetMachine* NewMachine() override;
        bool GetPeerAddress(void* pPeer, char* pszAddress, size_t Size) override;
        bool GetPeerAddress(void* pPeer, CIPAddress& Address) override;
        void DisconnectPeer(void* pPeer, uint32_t Reason) override;
        void SendToEveryPeer(Packet& Message) override;
        bool OnPeerConnecting(const char* pszAddress) override;
        void OnClientAdmitted(CNetMachine* pClient) override;
        void WriteRunningResources(Packet& Message) const override;
        void OnClientJoined(CNetMachine* pClient) override;
        const CNetObject* GetPlayerElement(CNetMachine* pClient) const override;
        void OnClientLeaving(CNetMachine* pClient, uint32_t Reason) override;

    private:
        CGTAServer& m_Server;
    };

    // The server as the message dispatch sees it (Server/GTAServerDispatchHost.cpp).
    class CDispatchHost final : public IDispatchHost
    {
    public:
        explicit CDispatchHost(CGTAServer& Server) : m_Server(Server) {}
        const tServerSettings& GetSettings() const override;
        CNetMachines& GetMachines() override;
        CClientAdmission& GetAdmission() override;
        CGTAServerManager& GetElements() override;
        CPeer2PeerSystem& GetPeer2Peer() override;
        Tarnwell3D::CNetworkHandlers& GetNetworkHandlers() override;
        Tarnwell3D::CKeyBinds& GetKeyBinds() override;
        bool TakeChatAllowance(CNetMachine* pClient) override;
        void UserChat(CNetMachine* pClient, const char* pszText, size_t Length) override;
        void PlayerCommand(CNetMachine* pClient, const std::string& Name, const std::string& Parameters) override;

    private:
        CGTAServer& m_Server;
    };

    void Initialise();
    void ReadAnticheatFiles(const CServerConfiguration& Config);
    void ReadConstantHeader();

    CVehicleColours m_VehicleColours;
    CAnticheatList m_Anticheat;
    CElementEvents m_ElementEvents{GetResourceMgr().GetEventHandlers()}; // outlives the manager
    CGTAServerManager m_Elements{this};                                  // before admission and dispatch, which use it
    CAdmissionHost m_AdmissionHost{*this};
    CClientAdmission m_Admission{m_AdmissionHost};
    CDispatchHost m_DispatchHost{*this};
    CClientMessageDispatch m_Dispatch{m_DispatchHost};
    CWorld m_World{&m_Machines};
    CPeer2PeerSystem m_Peer2Peer{m_Elements};
};
