// CServerMonitor: the once-a-second sample of the server, its players and its resources.
#include "Server/App/ServerMonitor.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Engine/OS.h"
#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObject.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Scripting/Resource.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"
#include "Server/App/BaseServer.h"
#include "Server/App/MonitorReports.h"
#include "Server/App/ServerResourceMgr.h"

using namespace Tarnwell3D;

namespace
{
// Minimum gap, in OS::GetTicks milliseconds, between two samples taken by AfterPass.
constexpr uint64_t kSampleIntervalMs = 1000;

// Wall-clock time, used only to stamp history points for the charts; intervals use OS::GetTicks
// instead, so a clock change moves the stamps but not the rates.
uint64_t UnixMilliseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// User plus system CPU time of the whole process so far; a timeval of 2 s and 250000 µs counts as
// 2.25.
double ProcessCpuSeconds()
{
    rusage Usage = {};
    getrusage(RUSAGE_SELF, &Usage);
    auto Seconds = [](const timeval& Time) { return Time.tv_sec + Time.tv_usec / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// The second field of /proc/self/statm is resident pages, multiplied by the page size, so 1000
// pages of 4096 bytes give 4096000; 0 when the file cannot be opened or both fields are not read.
double ResidentBytes()
{
    FILE* pFile = fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
        return 0.0;
    unsigned long Size = 0;
    unsigned long Resident = 0;
    const int Read = fscanf(pFile, "%lu %lu", &Size, &Resident);
    fclose(pFile);
    return Read == 2 ? static_cast<double>(Resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0.0;
}

// Any type not listed here is counted under "other".
const char* ElementTypeName(int32_t Type)
{
    switch (Type)
    {
    case ELEMENT_PLAYER:
        return "player";
    case ELEMENT_PED:
        return "ped";
    case ELEMENT_VEHICLE:
        return "vehicle";
    case ELEMENT_TRAIN:
        return "train";
    case ELEMENT_OBJECT:
        return "object";
    case ELEMENT_BUILDING:
        return "building";
    case ELEMENT_BLIP:
        return "blip";
    case ELEMENT_PICKUP:
        return "pickup";
    case ELEMENT_MARKER:
        return "marker";
    default:
        return "other";
    }
}

// Languages come out in the fixed order of kNames whatever the script order, e.g. "lua,squirrel".
// Kinds above RESOURCE_SCRIPT_MAP are skipped so they stay inside rgUsed. A kind with no kNames
// entry is marked but never printed, and a resource with no scripts gives "".
std::string LanguagesOf(CResource& Resource)
{
    bool rgUsed[RESOURCE_SCRIPT_MAP + 1] = {};
    for (const CResource::tScript& Script : Resource.GetServerScripts())
    {
        if (Script.m_Kind <= RESOURCE_SCRIPT_MAP)
            rgUsed[Script.m_Kind] = true;
    }
    static const std::pair<eResourceScriptKind, const char*> kNames[] = {{RESOURCE_SCRIPT_LUA, "lua"},
                                                                         {RESOURCE_SCRIPT_JAVASCRIPT, "javascript"},
                                                                         {RESOURCE_SCRIPT_SQUIRREL, "squirrel"}};
    std::string Languages;
    for (const auto& Name : kNames)
    {
        if (!rgUsed[Name.first])
            continue;
        if (!Languages.empty())
            Languages += ',';
        Languages += Name.second;
    }
    return Languages;
}
} // namespace

// Members initialise in declaration order, so m_StartMs is set before m_LastSampleMs copies it and
// the first sample comes about a second after construction; the CPU baseline makes the first
// CpuPercent cover only the time since then.
CServerMonitor::CServerMonitor(CBaseServer* pServer)
    : m_pServer(pServer), m_StartMs(OS::GetTicks()), m_LastSampleMs(m_StartMs), m_LastCpuSeconds(ProcessCpuSeconds())
{
}

bool CServerMonitor::AfterPass()
{
    // The sample falls on the first pass at or after 1000 ms, so intervals can run over a second;
    // Sample divides by the real gap.
    if (OS::GetTicks() - m_LastSampleMs < kSampleIntervalMs)
        return false;
    Sample();
    return true;
}

void CServerMonitor::Sample()
{
    const uint64_t Now = OS::GetTicks();
    // If the ticks have not moved, the interval falls back to 1 s so no rate divides by zero.
    const double Seconds = Now > m_LastSampleMs ? static_cast<double>(Now - m_LastSampleMs) / 1000.0 : 1.0;
    m_LastSampleMs = Now;

    m_Figures.m_Pass = m_Pass.TakeSummary();
    m_Figures.m_TotalPasses = m_Pass.GetTotalPasses();
    m_Figures.m_TotalPassSeconds = m_Pass.GetTotalSeconds();
    for (int i = 0; i < PASS_PHASE_COUNT; ++i)
        m_Figures.m_TotalPhaseSeconds[i] = m_Pass.GetTotalPhaseSeconds(static_cast<ePassPhase>(i));
    m_Figures.m_Players = static_cast<uint32_t>(m_pServer->GetConnectedClients());
    m_Figures.m_MaxPlayers = m_pServer->GetSettings().m_MaxPlayers;
    m_Figures.m_UptimeSeconds = static_cast<double>(Now - m_StartMs) / 1000.0;
    SampleTraffic(Seconds);
    SampleProcess(Seconds);
    SampleElements();
    SamplePlayers(Now);
    SampleResources(Seconds);

    tServerSample Point;
    Point.m_UnixMs = UnixMilliseconds();
    Point.m_Players = m_Figures.m_Players;
    Point.m_PassP50Ms = m_Figures.m_Pass.m_P50Ms;
    Point.m_PassP99Ms = m_Figures.m_Pass.m_P99Ms;
    Point.m_CpuPercent = m_Figures.m_CpuPercent;
    Point.m_ResidentBytes = m_Figures.m_ResidentBytes;
    Point.m_BytesInPerSecond = m_Figures.m_BytesInPerSecond;
    Point.m_BytesOutPerSecond = m_Figures.m_BytesOutPerSecond;
    // One point per sample, trimmed to kHistorySeconds (600), so at one sample a second about ten
    // minutes are kept.
    m_History.push_back(Point);
    while (m_History.size() > kHistorySeconds)
        m_History.pop_front();

    // The page is formatted outside the lock and only swapped in under it, so listener threads
    // wait for a swap, not the formatting; Text, now holding the old page, is destroyed after Lock
    // is released because it was declared first.
    std::string Text = FormatMetrics(m_Figures, m_Resources);
    std::lock_guard<std::mutex> Lock(m_MetricsMutex);
    m_MetricsText.swap(Text);
}

std::string CServerMonitor::GetMetricsText() const
{
    // The copy is made under the lock, so it stays whole while the main thread swaps in the next
    // page; it is empty before the first sample.
    std::lock_guard<std::mutex> Lock(m_MetricsMutex);
    return m_MetricsText;
}

void CServerMonitor::SampleTraffic(double Seconds)
{
    tNetTraffic Traffic;
    CNetSystem* pNet = m_pServer->GetNetwork().GetNetSystem();
    // With no net system or no counters, the previous totals and rates stay as they were.
    if (pNet == nullptr || !pNet->GetTraffic(Traffic))
        return;
    // The first good reading only sets the baseline, so rates stay 0 until the second; e.g. a
    // counter going from 0xFFFFFF00 to 0x100 gives 0x200, 512 bytes.
    if (m_bHaveTraffic)
    {
        // 32-bit counters: the unsigned difference survives one wrap between two samples.
        const uint32_t BytesIn = Traffic.m_BytesIn - m_LastTraffic.m_BytesIn;
        const uint32_t BytesOut = Traffic.m_BytesOut - m_LastTraffic.m_BytesOut;
        const uint32_t PacketsIn = Traffic.m_PacketsIn - m_LastTraffic.m_PacketsIn;
        const uint32_t PacketsOut = Traffic.m_PacketsOut - m_LastTraffic.m_PacketsOut;
        m_Figures.m_BytesIn += BytesIn;
        m_Figures.m_BytesOut += BytesOut;
        m_Figures.m_PacketsIn += PacketsIn;
        m_Figures.m_PacketsOut += PacketsOut;
        m_Figures.m_BytesInPerSecond = BytesIn / Seconds;
        m_Figures.m_BytesOutPerSecond = BytesOut / Seconds;
        m_Figures.m_PacketsInPerSecond = PacketsIn / Seconds;
        m_Figures.m_PacketsOutPerSecond = PacketsOut / Seconds;
    }
    m_LastTraffic = Traffic;
    m_bHaveTraffic = true;
}

void CServerMonitor::SampleProcess(double Seconds)
{
    const double Cpu = ProcessCpuSeconds();
    // CPU seconds per wall second: 0.25 s over a 1.0 s interval gives 25; with several busy
    // threads it can exceed 100.
    m_Figures.m_CpuPercent = (Cpu - m_LastCpuSeconds) / Seconds * 100.0;
    m_Figures.m_CpuSeconds = Cpu;
    m_LastCpuSeconds = Cpu;
    m_Figures.m_ResidentBytes = ResidentBytes();
    // Rebuilt each sample; an engine whose VM GetVM does not return is left out rather than shown
    // as 0.
    m_Figures.m_EngineMemory.clear();
    CScripting& Scripting = m_pServer->GetScripting();
    static const char* const kEngines[] = {"Lua", "SpiderMonkey", "Squirrel"};
    for (const char* pszEngine : kEngines)
    {
        if (CScriptingVM* pVM = Scripting.GetVM(pszEngine))
            m_Figures.m_EngineMemory.emplace_back(pszEngine, pVM->GetMemoryBytes());
    }
}

void CServerMonitor::SampleElements()
{
    // Cleared first so that types whose elements are all gone disappear; with a null manager the
    // map stays empty.
    m_Figures.m_ElementsByType.clear();
    CNetObjectMgr* pManager = m_pServer->GetElementManager();
    if (pManager == nullptr)
        return;
    for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
    {
        if (CNetObject* pObject = pManager->GetSlot(Slot))
            ++m_Figures.m_ElementsByType[ElementTypeName(pObject->GetType())];
    }
}

void CServerMonitor::SamplePlayers(uint64_t NowMs)
{
    m_Players.clear();
    CNetMachines& Machines = m_pServer->GetMachines();
    // Covers the slots below the console's index. A free or console slot forgets its start time,
    // so the next client there starts from zero.
    for (int32_t Index = 0; Index < CNetMachines::kConsoleIndex; ++Index)
    {
        CNetMachine* pClient = Machines.GetMachine(Index);
        if (pClient == nullptr || pClient->IsConsole())
        {
            m_PlayerSince.erase(Index);
            continue;
        }
        // Comparing the machine pointer tells a client that reused the slot from the one already
        // being timed.
        tSeen& Seen = m_PlayerSince[Index];
        if (Seen.m_pMachine != pClient)
            Seen = tSeen{pClient, NowMs}; // a new client in this slot
        tPlayerFigures Player;
        Player.m_Id = Index;
        Player.m_Name = pClient->GetName();
        char szAddress[64] = "";
        pClient->GetAddress().ToString(szAddress, sizeof(szAddress), false);
        Player.m_Address = szAddress;
        Player.m_Game = pClient->GetGameName();
        Player.m_Ping = pClient->GetPing();
        Player.m_bAdministrator = pClient->IsAdministrator();
        // Whole seconds, truncated: 2500 ms gives 2.
        Player.m_ConnectedSeconds = (NowMs - Seen.m_SinceMs) / 1000;
        m_Players.push_back(std::move(Player));
    }
}

void CServerMonitor::SampleResources(double Seconds)
{
    std::map<const CResource*, uint32_t> Elements;
    if (CNetObjectMgr* pManager = m_pServer->GetElementManager())
    {
        for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
        {
            CNetObject* pObject = pManager->GetSlot(Slot);
            if (pObject != nullptr && pObject->GetResource() != nullptr)
                ++Elements[pObject->GetResource()];
        }
    }
    m_Resources.clear();
    // Holds only the resources present now and replaces m_LastUsage at the end, so removed
    // resources drop out.
    std::map<std::string, tUsageSeen> Seen;
    for (CResource* pResource : m_pServer->GetResourceMgr().GetResources())
    {
        CResourceUsage& Usage = pResource->GetUsage();
        tResourceFigures Figures;
        Figures.m_Name = pResource->GetName();
        Figures.m_State = pResource->IsRunning() ? "running" : pResource->IsStarting() ? "starting" : "stopped";
        Figures.m_Languages = LanguagesOf(*pResource);
        const tUsageSeen Now{Usage.GetTotalNanoseconds(), Usage.GetCalls()};
        auto Last = m_LastUsage.find(Figures.m_Name);
        // Rates need an earlier reading under the same name. A new resource, or one whose call
        // count fell below the stored one, keeps rates of 0 this time.
        if (Last != m_LastUsage.end() && Now.m_Calls >= Last->second.m_Calls)
        {
            // 30,000,000 ns over 1.5 s gives 20 ms per second.
            Figures.m_MsPerSecond = static_cast<double>(Now.m_Nanoseconds - Last->second.m_Nanoseconds) / 1e6 / Seconds;
            Figures.m_CallsPerSecond = static_cast<double>(Now.m_Calls - Last->second.m_Calls) / Seconds;
        }
        Seen[Figures.m_Name] = Now;
        const CResourceUsage::tSlowCall Slowest = Usage.GetSlowest();
        Figures.m_SlowestMs = static_cast<double>(Slowest.m_Nanoseconds) / 1e6;
        Figures.m_SlowestWhat = Slowest.m_What;
        Usage.Roll();
        auto Count = Elements.find(pResource);
        Figures.m_Elements = Count != Elements.end() ? Count->second : 0;
        Figures.m_TotalSeconds = static_cast<double>(Now.m_Nanoseconds) / 1e9;
        Figures.m_TotalCalls = Now.m_Calls;
        m_Resources.push_back(std::move(Figures));
    }
    // Sorted by name, so the order is stable whatever order the manager returns.
    std::sort(m_Resources.begin(), m_Resources.end(),
              [](const tResourceFigures& a, const tResourceFigures& b) { return a.m_Name < b.m_Name; });
    m_LastUsage.swap(Seen);
}
