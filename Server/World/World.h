// CWorld: the state every client's game world shares: the clock, the weather, the world timer and
// the GTA III Shoreside Vale bridge. It advances once per main-loop pass, sends the values when a
// client joins, when a script changes them and every ten seconds, and holds what the world script
// functions read and write. The game server owns it; main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "Engine/TarnwellReference.h"
#include "Server/World/GameClock.h"

class CNetMachine;
class CNetMachines;
class Packet;

namespace Tarnwell3D
{
class ReflectedNamespace;
}

class CWorld : public Tarnwell3D::CBaseObject
{
public:
    struct tSettings
    {
        int32_t m_Game = 0;
        bool m_bTimeSync = true;
        bool m_bWeatherSync = true;
    };
    // Seconds of frame time between the periodic sends.
    static constexpr double kPeriodicSyncSeconds = 10.0;
    static constexpr int32_t kGameWithBridge = 1; // GTA III

    // The machine table is borrowed and outlives the world; the tick source (milliseconds) is the
    // system's monotonic clock unless a test gives its own.
    explicit CWorld(CNetMachines* pMachines, std::function<uint64_t()> Ticks = {});

    void SetSettings(const tSettings& Settings) { m_Settings = Settings; }
    const tSettings& GetSettings() const { return m_Settings; }

    // One pass: timer, clock, then the periodic and pending sends.
    void Process(double FrameSeconds);
    // Everything a joining client needs, in the order its game expects it.
    void SendJoinState(CNetMachine* pClient);

    // One message to one client (nothing for the console; clock and weather only while their sync
    // is on).
    void SyncClock(CNetMachine* pClient);
    void SyncWeather(CNetMachine* pClient, bool bForced);
    void SyncTimer(CNetMachine* pClient);
    void SyncSSVBridge(CNetMachine* pClient);
    void SyncMinuteDuration(CNetMachine* pClient);

    CGameClock& GetClock() { return m_Clock; }
    // A script moved the clock: it is sent at the end of this pass's world step.
    void MarkClockChanged() { m_bClockSyncPending = true; }
    void SetMinuteDuration(double Seconds);

    uint8_t GetWeather() const { return m_Weather; }
    bool IsWeatherForced() const { return m_bWeatherForced; }
    // Sent at the next world step.
    void SetWeather(uint8_t Weather, bool bForced);

    uint64_t GetTimer() const { return m_Timer; }
    bool IsSSVBridgeEnabled() const { return m_SSVBridge != 0; }
    uint64_t GetSSVBridge() const { return m_SSVBridge; }
    // Sent at once to the clients of the game that has the bridge.
    void SetSSVBridgeEnabled(bool bEnabled);

private:
    // To every client record of the server's game in the player slots, joined or not (admission
    // never fills a slot beyond the player limit).
    template <typename TAction> void ForEachClient(TAction Action);
    void Send(CNetMachine* pClient, Packet& Message);

    CNetMachines* m_pMachines;
    std::function<uint64_t()> m_Ticks;
    tSettings m_Settings;
    CGameClock m_Clock;
    uint8_t m_Weather = 0;
    bool m_bWeatherForced = false;
    bool m_bWeatherSyncPending = false;
    bool m_bClockSyncPending = false;
    uint32_t m_LastTicks;
    uint64_t m_Timer = 0;
    uint64_t m_SSVBridge = 1;
    double m_PeriodicSeconds = 0;
};
