// CServerMonitor: the server's own measurements, always on. The main loop reports each pass through
// GetPassTimings(); once a second AfterPass() samples the server (players, elements by type, traffic,
// CPU, resident memory, script engines' memory) and every resource's script time, keeps the last
// ten minutes for the web console's charts, and rebuilds the Prometheus page that the remote
// console's listener serves from its own threads (GetMetricsText is the one thread-safe call).
// Owned by the server; everything else runs on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/PassTimings.h"
#include "Network/NetSystem.h"
#include "Server/Services/WebConsole.h"

class CBaseServer;

// One second of the server, as the charts draw it.
struct tServerSample
{
    uint64_t m_UnixMs = 0;
    uint32_t m_Players = 0;
    double m_PassP50Ms = 0.0;
    double m_PassP99Ms = 0.0;
    double m_CpuPercent = 0.0;
    double m_ResidentBytes = 0.0;
    double m_BytesInPerSecond = 0.0;
    double m_BytesOutPerSecond = 0.0;
};

struct tResourceFigures
{
    std::string m_Name;
    std::string m_State;     // "running", "starting", "stopped"
    std::string m_Languages; // "lua,javascript"
    double m_MsPerSecond = 0.0;
    double m_CallsPerSecond = 0.0;
    double m_SlowestMs = 0.0;
    std::string m_SlowestWhat;
    uint32_t m_Elements = 0;
    double m_TotalSeconds = 0.0;
    uint64_t m_TotalCalls = 0;
};

struct tPlayerFigures
{
    int32_t m_Id = 0;
    std::string m_Name;
    std::string m_Address;
    std::string m_Game;
    uint32_t m_Ping = 0;
    bool m_bAdministrator = false;
    uint64_t m_ConnectedSeconds = 0;
};

struct tServerFigures
{
    uint32_t m_Players = 0;
    int64_t m_MaxPlayers = 0;
    std::map<std::string, uint32_t> m_ElementsByType;
    uint64_t m_BytesIn = 0; // totals since start-up
    uint64_t m_BytesOut = 0;
    uint64_t m_PacketsIn = 0;
    uint64_t m_PacketsOut = 0;
    double m_BytesInPerSecond = 0.0;
    double m_BytesOutPerSecond = 0.0;
    double m_PacketsInPerSecond = 0.0;
    double m_PacketsOutPerSecond = 0.0;
    double m_CpuSeconds = 0.0;
    double m_CpuPercent = 0.0;
    double m_ResidentBytes = 0.0;
    double m_UptimeSeconds = 0.0;
    std::vector<std::pair<std::string, int64_t>> m_EngineMemory; // engine name, bytes
    Tarnwell3D::CPassTimings::tSummary m_Pass;
    uint64_t m_TotalPasses = 0;
    double m_TotalPassSeconds = 0.0;
    double m_TotalPhaseSeconds[Tarnwell3D::PASS_PHASE_COUNT] = {};
};

class CServerMonitor : public IMetricsSource
{
public:
    static constexpr size_t kHistorySeconds = 600;

    // The server is borrowed and owns the monitor.
    explicit CServerMonitor(CBaseServer* pServer);

    Tarnwell3D::CPassTimings& GetPassTimings() { return m_Pass; }
    // After each pass: samples when a second has gone by; true when it did.
    bool AfterPass();
    // Samples now whatever the time (start-up, tests).
    void Sample();

    const tServerFigures& GetFigures() const { return m_Figures; }
    const std::vector<tResourceFigures>& GetResources() const { return m_Resources; }
    const std::vector<tPlayerFigures>& GetPlayers() const { return m_Players; }
    const std::deque<tServerSample>& GetHistory() const { return m_History; }
    // The latest Prometheus page; any thread.
    std::string GetMetricsText() const override;

private:
    void SampleTraffic(double Seconds);
    void SampleProcess(double Seconds);
    void SampleElements();
    void SamplePlayers(uint64_t NowMs);
    void SampleResources(double Seconds);

    CBaseServer* m_pServer;
    Tarnwell3D::CPassTimings m_Pass;
    uint64_t m_StartMs;
    uint64_t m_LastSampleMs;
    double m_LastCpuSeconds = 0.0;
    bool m_bHaveTraffic = false;
    tNetTraffic m_LastTraffic;
    struct tSeen
    {
        const void* m_pMachine;
        uint64_t m_SinceMs;
    };
    std::map<int32_t, tSeen> m_PlayerSince;
    struct tUsageSeen
    {
        uint64_t m_Nanoseconds;
        uint64_t m_Calls;
    };
    std::map<std::string, tUsageSeen> m_LastUsage;
    tServerFigures m_Figures;
    std::vector<tResourceFigures> m_Resources;
    std::vector<tPlayerFigures> m_Players;
    std::deque<tServerSample> m_History;
    mutable std::mutex m_MetricsMutex;
    std::string m_MetricsText;
};
