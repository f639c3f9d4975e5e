// CGTAClient: the machine class the game server creates for each client and for the console.
// It adds the admission file-check flag, the camera interior and the state of the GTA IV
// native-session matchmaking, and sends the session messages. Main thread only; owned like
// any machine by the machine table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Multiplayer/NetMachine.h"

class CGTAClient : public CNetMachine
{
public:
    static constexpr size_t kMaxSessionInfo = 255;

    CGTAClient(CNetMachines* machines, CNetObjectMgr* manager) : CNetMachine(machines, manager) {}

    bool HasPassedAnticheat() const { return m_bAnticheatPassed; }
    void SetPassedAnticheat(bool passed) { m_bAnticheatPassed = passed; }
    uint8_t GetCameraInterior() const { return m_CameraInterior; }
    void SetCameraInterior(uint8_t interior) { m_CameraInterior = interior; }

    bool IsInSession() const { return m_bInSession; }
    void SetInSession(bool inSession) { m_bInSession = inSession; }
    int32_t GetSessionGameMode() const { return m_SessionGameMode; }
    void SetSessionGameMode(int32_t gameMode) { m_SessionGameMode = gameMode; }
    int32_t GetSessionEpisode() const { return m_SessionEpisode; }
    void SetSessionEpisode(int32_t episode) { m_SessionEpisode = episode; }

    bool HasSessionInfo() const { return m_bHasSessionInfo; }
    size_t GetSessionInfoLength() const { return m_SessionInfoLength; }
    const uint8_t* GetSessionInfo() const { return m_SessionInfo; }
    // Stores a copy; false, with the stored information unchanged, beyond 255 bytes.
    bool SetSessionInfo(const uint8_t* data, size_t length);
    void ClearSessionInfo();

    // Store the two values and send PACKET_IV_QUICK_MATCH / PACKET_IV_HOST_SESSION.
    bool QuickMatch(int32_t gameMode, int32_t episode);
    bool HostSession(int32_t gameMode, int32_t episode);
    // Takes the host's game mode and episode and sends them with the host's index in
    // PACKET_IV_JOIN_SESSION. False, with nothing changed, when the host is null or has left.
    bool JoinSession(const CGTAClient* host);

private:
    bool SendSession(uint32_t id, int32_t hostIndex, bool withHost);

    bool m_bInSession = false;
    int32_t m_SessionGameMode = -1;
    int32_t m_SessionEpisode = 0;
    bool m_bHasSessionInfo = false;
    uint64_t m_SessionInfoLength = 0;
    uint8_t m_SessionInfo[256] = {};
    bool m_bAnticheatPassed = false;
    uint8_t m_CameraInterior = 0;
};
