// CWorld: advancing the clock, the timer and the periodic sync once per pass, and the messages
// that send each part of the world state to the clients of the server's game.
#include "Server/World/World.h"

#include "Engine/BinaryWriter.h"
#include "Engine/OS.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetMachines.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

// A null Ticks falls back to OS::GetTicks. m_LastTicks is seeded here, so the first Process adds
// only the ticks since construction to the timer.
CWorld::CWorld(CNetMachines* pMachines, std::function<uint64_t()> Ticks)
    : m_pMachines(pMachines), m_Ticks(Ticks ? std::move(Ticks) : std::function<uint64_t()>(OS::GetTicks)),
      m_LastTicks(static_cast<uint32_t>(m_Ticks()))
{
}

// Indices stop below kConsoleIndex, so the console never gets world messages. Only clients running
// the server's configured game are visited.
template <typename TAction> void CWorld::ForEachClient(TAction Action)
{
    if (m_pMachines == nullptr)
        return;
    for (int Index = 0; Index < CNetMachines::kConsoleIndex; ++Index)
    {
        CNetMachine* pClient = m_pMachines->GetMachine(Index);
        if (pClient != nullptr && pClient->GetGame() == m_Settings.m_Game)
            Action(pClient);
    }
}

void CWorld::Send(CNetMachine* pClient, Packet& Message)
{
    pClient->SendPacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0); // nothing to the console
}

// Ticks drive the timer and FrameSeconds drive the clock and the periodic count, so the two can
// drift apart. The clock advances before any send, so this pass's messages carry the new time.
void CWorld::Process(double FrameSeconds)
{
    if (FrameSeconds > 0) // a negative or NaN frame adds nothing
        m_PeriodicSeconds += FrameSeconds;
    const uint32_t Ticks = static_cast<uint32_t>(m_Ticks());
    m_Timer += static_cast<uint32_t>(Ticks - m_LastTicks); // unsigned: survives the 32-bit wrap
    m_LastTicks = Ticks;
    m_Clock.Process(FrameSeconds);

    // Strictly greater, and the count resets to 0, dropping any excess. Each period sends the
    // timer at once and flags the clock and weather for the blocks below.
    if (m_PeriodicSeconds > kPeriodicSyncSeconds)
    {
        m_bWeatherSyncPending = true;
        m_bClockSyncPending = true;
        ForEachClient([this](CNetMachine* pClient) { SyncTimer(pClient); });
        m_PeriodicSeconds = 0;
    }
    // This runs for the periodic flag or for one set elsewhere; the flag is cleared only after
    // every client has been sent the clock.
    if (m_bClockSyncPending)
    {
        ForEachClient([this](CNetMachine* pClient) { SyncClock(pClient); });
        m_bClockSyncPending = false;
    }
    if (m_bWeatherSyncPending)
    {
        // Periodic resends use the forced flag from the last SetWeather, not always forced.
        ForEachClient([this](CNetMachine* pClient) { SyncWeather(pClient, m_bWeatherForced); });
        m_bWeatherSyncPending = false;
    }
}

// A joining client gets everything at once and always with forced weather, whatever the sync flags
// of Process.
void CWorld::SendJoinState(CNetMachine* pClient)
{
    SyncMinuteDuration(pClient);
    SyncClock(pClient);
    SyncWeather(pClient, true);
    SyncTimer(pClient);
    SyncSSVBridge(pClient);
}

// Nothing is sent when time sync is off, including on join. The fraction (0 to below 1000) is
// truncated to fit the 16-bit field.
void CWorld::SyncClock(CNetMachine* pClient)
{
    if (!m_Settings.m_bTimeSync)
        return;
    Packet Message(PACKET_WORLD_CLOCK);
    CBinaryWriter Writer(&Message);
    Writer.WriteUInt8(m_Clock.GetHour());
    Writer.WriteUInt8(m_Clock.GetMinute());
    Writer.WriteUInt16(static_cast<uint16_t>(m_Clock.GetMinuteFraction()));
    Send(pClient, Message);
}

// Skipped entirely when weather sync is off, even when forced.
void CWorld::SyncWeather(CNetMachine* pClient, bool bForced)
{
    if (!m_Settings.m_bWeatherSync)
        return;
    Packet Message(PACKET_WORLD_WEATHER);
    CBinaryWriter Writer(&Message);
    Writer.WriteUInt8(bForced ? 1 : 0);
    Writer.WriteUInt8(m_Weather);
    Send(pClient, Message);
}

// Unlike the clock and weather, the timer is sent without checking any setting.
void CWorld::SyncTimer(CNetMachine* pClient)
{
    Packet Message(PACKET_WORLD_TIMER);
    CBinaryWriter(&Message).WriteUInt64(m_Timer);
    Send(pClient, Message);
}

// Only clients of kGameWithBridge get this message; the rest are skipped silently.
void CWorld::SyncSSVBridge(CNetMachine* pClient)
{
    if (pClient->GetGame() != kGameWithBridge)
        return;
    Packet Message(PACKET_WORLD_SSV_BRIDGE);
    CBinaryWriter(&Message).WriteUInt64(m_SSVBridge);
    Send(pClient, Message);
}

void CWorld::SyncMinuteDuration(CNetMachine* pClient)
{
    Packet Message(PACKET_WORLD_MINUTE_DURATION);
    CBinaryWriter(&Message).WriteUInt32(m_Clock.GetMinuteDurationMs());
    Send(pClient, Message);
}

// Sent to every client immediately, not deferred to Process. A duration that is not a positive
// number goes out as 0.
void CWorld::SetMinuteDuration(double Seconds)
{
    m_Clock.SetMinuteDuration(Seconds);
    ForEachClient([this](CNetMachine* pClient) { SyncMinuteDuration(pClient); });
}

// Only flags the change; clients hear of it on the next Process.
void CWorld::SetWeather(uint8_t Weather, bool bForced)
{
    m_Weather = Weather;
    m_bWeatherForced = bForced;
    m_bWeatherSyncPending = true;
}

// Disabled stores 0. Enabled stores the current timer, or 1 when the timer is 0, so an enabled
// bridge never reads as 0. It is sent to clients immediately.
void CWorld::SetSSVBridgeEnabled(bool bEnabled)
{
    m_SSVBridge = !bEnabled ? 0 : (m_Timer == 0 ? 1 : m_Timer);
    ForEachClient([this](CNetMachine* pClient) { SyncSSVBridge(pClient); });
}
