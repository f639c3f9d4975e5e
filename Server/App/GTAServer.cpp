// CGTAServer: the game registry and the script constants, the game-specific settings of
// server.xml, the anticheat files, and the wiring of admission, dispatch, the element manager and
// the world into the base server.
#include "Server/App/GTAServer.h"

#include "Engine/FileSystem.h"
#include "Engine/OS.h"
#include "Engine/Stream.h"
#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/GTAClient.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/App/ServerConfiguration.h"

using namespace Tarnwell3D;

// The base is built first; Initialise then adds the games, script constants and wiring, and
// ParseConfig supplies the server.xml settings later.
CGTAServer::CGTAServer(Context* pContext, CNetSystem* pTransport) : CBaseServer(pContext, pTransport)
{
    // Runs in the body, after every member initialiser, so m_Elements and m_ElementEvents already
    // exist when they are wired in.
    Initialise();
}

CGTAServer::~CGTAServer()
{
    // The resources are cleared first, so whatever they tear down can still reach m_Elements
    // through the world manager.
    GetResourceMgr().ClearAllResources();
    // The resource manager belongs to the base, which is destroyed after this class's members, so
    // it must not keep pointing at m_Elements.
    GetResourceMgr().SetWorldManager(nullptr);
}

void CGTAServer::Initialise()
{
    // Each game is registered under a text name; admission's GetGameName reads the name back from
    // this registry.
    CNetGamesList& Games = GetGames();
    Games.AddGame("gta:iii", GAME_GTA_III);
    Games.AddGame("gta:vc", GAME_GTA_VC);
    Games.AddGame("gta:sa", GAME_GTA_SA);
    Games.AddGame("gta:iv", GAME_GTA_IV);
    Games.AddGame("bully", GAME_BULLY);

    CDefineHandlers& Defines = GetScripting().GetDefineHandlers(); // what every script sees
    Defines.Define("SERVER_VERSION_MAJOR", 1);
    Defines.Define("SERVER_VERSION_MINOR", 6);
    Defines.Define("SERVER_VERSION_PATCH", 1);
    // This table has more ids than the registry above, so scripts can name game ids that the
    // server does not register.
    static const struct
    {
        const char* m_pszName;
        eGameId m_Id;
    } kGameConstants[] = {
        {"GAME_UNKNOWN", GAME_UNKNOWN},         {"GAME_GTA_III", GAME_GTA_III},
        {"GAME_GTA_VC", GAME_GTA_VC},           {"GAME_GTA_SA", GAME_GTA_SA},
        {"GAME_GTA_IV", GAME_GTA_IV},           {"GAME_BULLY", GAME_BULLY},
        {"GAME_MAFIA_ONE", GAME_MAFIA_ONE},     {"GAME_MAFIA_TWO", GAME_MAFIA_TWO},
        {"GAME_MAFIA_THREE", GAME_MAFIA_THREE}, {"GAME_MAFIA_ONE_DE", GAME_MAFIA_ONE_DE},
    };
    // Each constant is defined as the integer value of its enum member.
    for (const auto& Constant : kGameConstants)
        Defines.Define(Constant.m_pszName, static_cast<int>(Constant.m_Id));
    static const struct
    {
        const char* m_pszName;
        eElementType m_Type;
    } kElementConstants[] = {
        {"ELEMENT_ELEMENT", ELEMENT_ELEMENT}, {"ELEMENT_TRANSFORMABLE", ELEMENT_TRANSFORMABLE},
        {"ELEMENT_ENTITY", ELEMENT_ENTITY},   {"ELEMENT_PHYSICAL", ELEMENT_PHYSICAL},
        {"ELEMENT_PED", ELEMENT_PED},         {"ELEMENT_PLAYER", ELEMENT_PLAYER},
        {"ELEMENT_VEHICLE", ELEMENT_VEHICLE}, {"ELEMENT_BLIP", ELEMENT_BLIP},
        {"ELEMENT_OBJECT", ELEMENT_OBJECT},   {"ELEMENT_BUILDING", ELEMENT_BUILDING},
        {"ELEMENT_TRAIN", ELEMENT_TRAIN},     {"ELEMENT_PICKUP", ELEMENT_PICKUP},
    };
    for (const auto& Constant : kElementConstants)
        Defines.Define(Constant.m_pszName, static_cast<int>(Constant.m_Type));

    SetRule("Version", kVersion);
    // The manager gets the network, machines, colours and events before CreateEvents registers its
    // events and before it becomes the world manager.
    m_Elements.SetNetwork(&m_Network);
    m_Elements.SetMachines(&m_Machines);
    m_Elements.SetVehicleColours(&m_VehicleColours);
    m_Elements.SetEvents(&m_ElementEvents);
    m_Elements.CreateEvents(GetResourceMgr().GetEventHandlers());
    GetResourceMgr().SetWorldManager(&m_Elements);
    CNetworkHandlers& NetworkHandlers = GetResourceMgr().GetNetworkHandlers();
    NetworkHandlers.SetPassSource(true);
    // The network handlers reach the network through the element manager.
    NetworkHandlers.SetNetwork(&m_Elements);
}

CNetMachine* CGTAServer::NewMachine()
{
    return new CGTAClient(&m_Machines, &m_Elements);
}

bool CGTAServer::ParseConfig(const CServerConfiguration& Config)
{
    // The base settings come first because m_GameId and the stream distances used below are read
    // there.
    if (!CBaseServer::ParseConfig(Config))
        return false;

    m_Settings.m_bSyncLocalEntities = Config.GetBoolValue("synclocalentities", false);
    // Peer-to-peer sync is on exactly when synclocalentities is set; it defaults to off.
    m_Peer2Peer.SetEnabled(m_Settings.m_bSyncLocalEntities);
    m_Peer2Peer.SetLimitPerClient(Config.GetInt32Value("maxlocalentities", CPeer2PeerSystem::kDefaultLimitPerClient));
    // Both need the game id: ReadConstantHeader picks its header by m_GameId.
    ReadAnticheatFiles(Config);
    ReadConstantHeader();

    const bool bIV = m_Settings.m_GameId == GAME_GTA_IV;
    m_Settings.m_PickupStreamInDistance = Config.GetFloatValue("pickupstreamindistance", 50.0f);
    m_Settings.m_PickupStreamOutDistance = Config.GetFloatValue("pickupstreamoutdistance", 100.0f);
    m_Settings.m_bTimeSync = Config.GetBoolValue("timesync", true);
    m_Settings.m_bWeatherSync = Config.GetBoolValue("weathersync", true);
    // Stays false for any game but the one bIV tests, and the && means the key is not even read
    // then.
    m_Settings.m_bIVNativeMultiplayer = bIV && Config.GetBoolValue("iv_nativemultiplayer", true);
    m_Settings.m_IVGameMode = Config.GetInt32Value("iv_gamemode", 8);
    m_Settings.m_IVEpisode = Config.GetInt32Value("iv_episode", -1);

    // The colour tables are loaded for the chosen game; a failure stops start-up before the world
    // and element settings are applied.
    if (!m_VehicleColours.Load(&m_pContext->GetFileSystem(), m_Settings.m_GameId))
        return false; // logged by the colour tables

    // With no minuteduration key the default depends on the game: 2.0 when bIV is true, 1.0
    // otherwise.
    m_Settings.m_MinuteDuration = Config.GetFloatValue("minuteduration", bIV ? 2.0f : 1.0f);
    CWorld::tSettings World;
    World.m_Game = m_Settings.m_GameId;
    World.m_bTimeSync = m_Settings.m_bTimeSync;
    World.m_bWeatherSync = m_Settings.m_bWeatherSync;
    m_World.SetSettings(World);
    m_World.GetClock().SetMinuteDuration(m_Settings.m_MinuteDuration);

    // The general stream distances come from the base configuration and the pickup distances from
    // this one (defaults 50 and 100).
    CGTAServerManager::tSettings Elements;
    Elements.m_Game = m_Settings.m_GameId;
    Elements.m_StreamInDistance = m_Settings.m_StreamInDistance;
    Elements.m_StreamOutDistance = m_Settings.m_StreamOutDistance;
    Elements.m_PickupStreamInDistance = m_Settings.m_PickupStreamInDistance;
    Elements.m_PickupStreamOutDistance = m_Settings.m_PickupStreamOutDistance;
    m_Elements.SetSettings(Elements);
    return true;
}

void CGTAServer::ReadAnticheatFiles(const CServerConfiguration& Config)
{
    const CElementChunk* pAnticheat = Config.GetElement("anticheat");
    // A missing anticheat element leaves the list empty without any error.
    if (pAnticheat == nullptr)
        return;
    for (const CElementChunk* pFile = pAnticheat->FirstChildElement("file"); pFile != nullptr;
         pFile = pFile->NextSiblingElement())
    {
        const char* pszPath = nullptr;
        const char* pszSource = nullptr;
        // An entry whose path and src pair cannot be read is skipped.
        if (ReadAttributePair(pFile, "Anticheat file", "path", "src", &pszPath, &pszSource))
            AddFileToAnticheat(pszPath, pszSource); // a file that failed is simply not in the list
    }
}

void CGTAServer::ReadConstantHeader()
{
    // Only the games listed here get header constants; for any other game id nothing is processed.
    static const struct
    {
        eGameId m_Game;
        const char* m_pszPath;
    } kHeaders[] = {
        {GAME_GTA_III, "/GTAInterface/GTAIIIEnums.h"},
        {GAME_GTA_VC, "/GTAInterface/GTAVCEnums.h"},
        {GAME_GTA_SA, "/GTAInterface/GTASAEnums.h"},
        {GAME_GTA_IV, "/GTAInterface/GTAIVEnums.h"},
    };
    for (const auto& Header : kHeaders)
    {
        if (Header.m_Game != m_Settings.m_GameId)
            continue;
        Strong<Stream> pFile = Strong<Stream>::Adopt(m_pContext->GetFileSystem().Open(Header.m_pszPath, false));
        // A header that cannot be opened is skipped. The second argument drops the prefix: sizeof
        // counts the terminating zero, hence the -1, so "/GTAInterface/GTASAEnums.h" is passed as
        // "GTASAEnums.h".
        if (pFile.Get() != nullptr)
            GetScripting().GetDefineHandlers().Process(pFile.Get(), Header.m_pszPath + sizeof("/GTAInterface/") - 1);
    }
}

bool CGTAServer::AddFileToAnticheat(const char* pszPath, const char* pszSource)
{
    return m_Anticheat.AddFile(m_pContext->GetFileSystem(), pszPath, pszSource);
}

bool CGTAServer::OnPlayerConnect(void* pPeer)
{
    // Admission decides whether the peer is accepted, and the transport gets its answer.
    return m_Admission.OnPlayerConnect(pPeer);
}

void CGTAServer::OnPlayerDisconnect(void* pPeer, uint32_t Reason)
{
    m_Admission.OnPlayerDisconnect(pPeer, Reason);
}

void CGTAServer::OnProcess(const FrameTimeInfo* pFrameTime)
{
    // Silent peers are dropped against the current ticks and pending password checks are finished,
    // both before the world advances.
    m_Admission.DropSilentPeers(OS::GetTicks());
    m_Admission.FinishPasswordChecks();
    m_World.Process(pFrameTime->m_fFrameTime);
    CBaseServer::OnProcess(pFrameTime);
}

void CGTAServer::ProcessPacket(const tPeerInfo& Peer, uint32_t Id, Stream* pPayload)
{
    // Every client message goes through the dispatch.
    m_Dispatch.ProcessPacket(Peer, Id, pPayload);
}
