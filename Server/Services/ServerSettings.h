// tServerSettings: every setting of server.xml and the command line, read once at start-up into
// one value the server owns and hands by const reference to admission, dispatch, the services, the
// world and the script functions. Nothing changes it once the server has started; what scripts may
// change at run time (name, game mode, password, default stream distances) lives with its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/SecurePassword.h"
#include "Network/NetSystem.h"

enum eSyncMethod : uint8_t
{
    SYNC_METHOD_NONE = 0,
    SYNC_METHOD_INTERVAL = 1,
    SYNC_METHOD_REPLAY = 2,
};

struct tServerSettings
{
    // Network and services.
    std::string m_BindIP;
    uint16_t m_Port = 22000;
    uint16_t m_HttpPort = 22000;
    std::string m_HttpURL;
    bool m_bHttpServer = true;
    uint16_t m_RConPort = 23000;
    bool m_bRCon = false;
    Tarnwell3D::CSecurePassword m_RConPassword;
    bool m_bServerBrowser = false;
    std::string m_ServerListingURL;
    bool m_bMultithreaded = false;
    std::string m_LogPath;      // empty: no log file
    std::string m_MetricsToken; // empty: no metrics endpoint
    bool m_bResourceWatch = false;

    // Admission.
    int64_t m_MaxPlayers = 32;
    bool m_bDuplicateNames = false;
    int m_MinClientVersion[4] = {1, 0, 0, 0};
    std::string m_GameName = "gta:iii";
    int32_t m_GameId = -1; // -1 for a name the game registry does not know
    std::vector<int32_t> m_AllowedGames;
    unsigned m_ChatRate = 5; // chat and command lines a second per client; 0: no limit

    // Sync and streaming.
    eSyncMethod m_SyncMethod = SYNC_METHOD_INTERVAL;
    uint16_t m_SyncInterval = 30;
    ePacketPriority m_SyncPriority = PACKETPRIORITY_LOW;
    ePacketFlags m_SyncFlags = PACKETFLAG_NONE;
    uint16_t m_StreamInterval = 1000;
    float m_StreamInDistance = 100.0f;
    float m_StreamOutDistance = 200.0f;
    float m_PickupStreamInDistance = 50.0f;
    float m_PickupStreamOutDistance = 100.0f;
    bool m_bSyncLocalEntities = false;
    bool m_bSyncDistanceBands = true;
    uint16_t m_ClientQueueLimitKiB = 8192; // what may wait to be sent to one client

    // The world and the GTA IV session.
    bool m_bTimeSync = true;
    bool m_bWeatherSync = true;
    float m_MinuteDuration = 1.0f;
    bool m_bIVNativeMultiplayer = false;
    int32_t m_IVGameMode = 8;
    int32_t m_IVEpisode = -1;
};
