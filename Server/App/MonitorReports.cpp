// The monitor's figures as Prometheus text, console tables and the web console's JSON state.
#include "Server/App/MonitorReports.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "Engine/PrometheusText.h"

using namespace Tarnwell3D;

namespace
{
// Declares the printf format attribute, so the compiler checks each call's arguments against its
// format string.
std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    // Output longer than 1023 characters is cut off, leaving room for the terminator. Every caller
    // formats one short line or fragment, so this fixed buffer bounds each piece.
    char szText[1024];
    va_list Args;
    va_start(Args, pszFormat);
    vsnprintf(szText, sizeof(szText), pszFormat, Args);
    va_end(Args);
    return szText;
}

// Writes the server-wide families in a fixed order. Each Family call comes before its own samples,
// so every sample sits under its header in the exposition text.
void WriteServerMetrics(CPrometheusText& Out, const tServerFigures& Figures)
{
    Out.Family("brindle_players", "gauge", "Connected players.");
    Out.Sample("brindle_players", Figures.m_Players);
    Out.Family("brindle_max_players", "gauge", "Player limit.");
    Out.Sample("brindle_max_players", static_cast<double>(Figures.m_MaxPlayers));
    Out.Family("brindle_elements", "gauge", "Registered elements by type.");
    // Writes one sample per element type, labelled by the type name. When no elements exist, the
    // family has a header and no samples.
    for (const auto& Type : Figures.m_ElementsByType)
        Out.Sample("brindle_elements", Type.second, {{"type", Type.first}});
    Out.Family("brindle_network_bytes_total", "counter", "Game traffic bytes.");
    Out.Sample("brindle_network_bytes_total", static_cast<double>(Figures.m_BytesIn), {{"direction", "in"}});
    Out.Sample("brindle_network_bytes_total", static_cast<double>(Figures.m_BytesOut), {{"direction", "out"}});
    Out.Family("brindle_network_packets_total", "counter", "Game traffic datagrams.");
    Out.Sample("brindle_network_packets_total", static_cast<double>(Figures.m_PacketsIn), {{"direction", "in"}});
    Out.Sample("brindle_network_packets_total", static_cast<double>(Figures.m_PacketsOut), {{"direction", "out"}});
    Out.Family("brindle_cpu_seconds_total", "counter", "CPU time used by the process.");
    Out.Sample("brindle_cpu_seconds_total", Figures.m_CpuSeconds);
    Out.Family("brindle_resident_memory_bytes", "gauge", "Resident memory of the process.");
    Out.Sample("brindle_resident_memory_bytes", Figures.m_ResidentBytes);
    Out.Family("brindle_uptime_seconds", "gauge", "Time since start-up.");
    Out.Sample("brindle_uptime_seconds", Figures.m_UptimeSeconds);
    Out.Family("brindle_script_engine_memory_bytes", "gauge", "Heap held by each script engine.");
    for (const auto& Engine : Figures.m_EngineMemory)
    {
        // A negative figure marks an engine whose heap could not be read. That engine gets no
        // sample here, whereas FormatStatus prints it as "unknown".
        if (Engine.second >= 0)
            Out.Sample("brindle_script_engine_memory_bytes", static_cast<double>(Engine.second),
                       {{"engine", Engine.first}});
    }
    Out.Family("brindle_passes_total", "counter", "Main-loop passes.");
    Out.Sample("brindle_passes_total", static_cast<double>(Figures.m_TotalPasses));
    Out.Family("brindle_pass_seconds_total", "counter", "Time spent in main-loop passes by phase.");
    // Writes one sample per phase index, from 0 to PASS_PHASE_COUNT - 1, each labelled with the
    // phase's name.
    for (int i = 0; i < PASS_PHASE_COUNT; ++i)
        Out.Sample("brindle_pass_seconds_total", Figures.m_TotalPhaseSeconds[i],
                   {{"phase", GetPassPhaseName(static_cast<ePassPhase>(i))}});
    Out.Family("brindle_pass_duration_milliseconds", "gauge", "Main-loop pass length over the last second.");
    Out.Sample("brindle_pass_duration_milliseconds", Figures.m_Pass.m_P50Ms, {{"quantile", "0.5"}});
    Out.Sample("brindle_pass_duration_milliseconds", Figures.m_Pass.m_P99Ms, {{"quantile", "0.99"}});
    // The maximum is published as quantile "1", next to the 0.5 and 0.99 quantiles of the same
    // last-second window.
    Out.Sample("brindle_pass_duration_milliseconds", Figures.m_Pass.m_MaxMs, {{"quantile", "1"}});
}

// One family with a sample per resource, labelled with the resource's name.
template <typename Read>
void WritePerResource(CPrometheusText& Out, const std::vector<tResourceFigures>& Resources, const char* pszName,
                      const char* pszType, const char* pszHelp, Read ReadValue)
{
    // Writes the family header once, then one sample per resource in the order of Resources; an
    // empty list leaves just the header.
    Out.Family(pszName, pszType, pszHelp);
    for (const tResourceFigures& Resource : Resources)
        Out.Sample(pszName, ReadValue(Resource), {{"resource", Resource.m_Name}});
}

// Writes five families, each written in full before the next and all labelled by resource name.
void WriteResourceMetrics(CPrometheusText& Out, const std::vector<tResourceFigures>& Resources)
{
    using R = const tResourceFigures&;
    WritePerResource(Out, Resources, "brindle_resource_running", "gauge", "1 while the resource runs.",
                     [](R Resource) { return Resource.m_State == "running" ? 1.0 : 0.0; });
    WritePerResource(Out, Resources, "brindle_resource_script_seconds_total", "counter",
                     "Time spent in the resource's event handlers, timers and commands.",
                     [](R Resource) { return Resource.m_TotalSeconds; });
    WritePerResource(Out, Resources, "brindle_resource_script_calls_total", "counter",
                     "Calls into the resource's script code.",
                     [](R Resource) { return static_cast<double>(Resource.m_TotalCalls); });
    WritePerResource(Out, Resources, "brindle_resource_slowest_call_milliseconds", "gauge",
                     "The resource's slowest call of the last minute.",
                     [](R Resource) { return Resource.m_SlowestMs; });
    WritePerResource(Out, Resources, "brindle_resource_elements", "gauge", "Elements the resource created.",
                     [](R Resource) { return static_cast<double>(Resource.m_Elements); });
}

std::string JsonNumber(double Value)
{
    char szValue[32];
    // %.6g keeps six significant digits. For example, 1536.5 prints as "1536.5" and 123456789 as
    // "1.23457e+08". Both are JSON numbers, but the second has lost its last digits, which is why
    // the history's timestamps go through std::to_string instead.
    snprintf(szValue, sizeof(szValue), "%.6g", Value);
    return szValue;
}
} // namespace

std::string FormatMetrics(const tServerFigures& Figures, const std::vector<tResourceFigures>& Resources)
{
    // Server families are written first, then resource families, all into one text.
    CPrometheusText Out;
    WriteServerMetrics(Out, Figures);
    WriteResourceMetrics(Out, Resources);
    return Out.GetText();
}

std::vector<std::string> FormatResourceTable(const std::vector<tResourceFigures>& Resources)
{
    std::vector<std::string> Lines;
    // The header's widths match the row format below: the slowest column is %9s here and %7.2f
    // plus "ms" (9 characters) in the rows, so the columns line up. Widths are minimums, so a name
    // over 20 characters shifts the rest of its row to the right.
    Lines.push_back(Format("%-20s %-8s %-22s %8s %8s %5s %9s  %s", "resource", "state", "languages", "ms/s", "calls/s",
                           "elems", "slowest", "slowest call (last minute)"));
    // With no resources, the table is just the header line.
    for (const tResourceFigures& Resource : Resources)
    {
        Lines.push_back(Format("%-20s %-8s %-22s %8.2f %8.1f %5u %7.2fms  %s", Resource.m_Name.c_str(),
                               Resource.m_State.c_str(), Resource.m_Languages.c_str(), Resource.m_MsPerSecond,
                               Resource.m_CallsPerSecond, Resource.m_Elements, Resource.m_SlowestMs,
                               Resource.m_SlowestWhat.c_str()));
    }
    return Lines;
}

std::vector<std::string> FormatStatus(const tServerFigures& Figures)
{
    std::vector<std::string> Lines;
    // m_MaxPlayers is 64-bit, hence PRId64; uptime is printed in whole seconds.
    Lines.push_back(Format("players: %u/%" PRId64 "  uptime: %.0f s", Figures.m_Players, Figures.m_MaxPlayers,
                           Figures.m_UptimeSeconds));
    std::string Elements = "elements:";
    for (const auto& Type : Figures.m_ElementsByType)
        Elements += Format(" %s %u", Type.first.c_str(), Type.second);
    // An empty map gives "elements: none" instead of the bare label. Otherwise each type appends "
    // <name> <count>".
    Lines.push_back(Figures.m_ElementsByType.empty() ? "elements: none" : Elements);
    Lines.push_back(Format("network: in %.0f B/s %.1f packets/s, out %.0f B/s %.1f packets/s",
                           Figures.m_BytesInPerSecond, Figures.m_PacketsInPerSecond, Figures.m_BytesOutPerSecond,
                           Figures.m_PacketsOutPerSecond));
    // Resident bytes are shown in MiB; for example, 52428800 bytes print as 50.0 MiB.
    Lines.push_back(Format("cpu: %.1f%% (%.1f s in all)  resident memory: %.1f MiB", Figures.m_CpuPercent,
                           Figures.m_CpuSeconds, Figures.m_ResidentBytes / (1024.0 * 1024.0)));
    const CPassTimings::tSummary& Pass = Figures.m_Pass;
    std::string Split = Format("pass: %u/s  p50 %.3f ms  p99 %.3f ms  max %.3f ms  split:", Pass.m_Passes, Pass.m_P50Ms,
                               Pass.m_P99Ms, Pass.m_MaxMs);
    // Appends each phase's share of the pass in milliseconds, in phase index order.
    for (int i = 0; i < PASS_PHASE_COUNT; ++i)
        Split += Format(" %s %.2f ms", GetPassPhaseName(static_cast<ePassPhase>(i)), Pass.m_PhaseMs[i]);
    Lines.push_back(Split);
    std::string Engines = "script memory:";
    // Heap sizes print in KiB, so 2048 bytes show as 2.0 KiB, and a negative figure prints as
    // "unknown". With no engines, the line is just "script memory:".
    for (const auto& Engine : Figures.m_EngineMemory)
        Engines += Engine.second >= 0 ? Format(" %s %.1f KiB", Engine.first.c_str(), Engine.second / 1024.0)
                                      : Format(" %s unknown", Engine.first.c_str());
    Lines.push_back(Engines);
    return Lines;
}

std::string JsonString(const std::string& Text)
{
    std::string Out = "\"";
    // Bytes are walked as unsigned, so bytes of 0x80 and above pass through unchanged and UTF-8
    // text stays intact.
    for (unsigned char c : Text)
    {
        if (c == '"' || c == '\\')
            Out.append("\\").push_back(static_cast<char>(c));
        else if (c < 0x20 || c == 0x7F)
            Out += Format("\\u%04x", c);
        else
            Out.push_back(static_cast<char>(c));
    }
    return Out + "\"";
}

std::string FormatConsoleState(const tServerFigures& Figures, const std::vector<tPlayerFigures>& Players,
                               const std::vector<tResourceFigures>& Resources, const std::deque<tServerSample>& History,
                               size_t HistoryCount)
{
    // The document is built by concatenation in a fixed key order. Each string field goes through
    // JsonString and each number through JsonNumber.
    std::string Json = "{\"server\":{";
    Json += "\"players\":" + JsonNumber(Figures.m_Players) +
            ",\"maxPlayers\":" + JsonNumber(static_cast<double>(Figures.m_MaxPlayers)) +
            ",\"uptime\":" + JsonNumber(Figures.m_UptimeSeconds) + ",\"cpu\":" + JsonNumber(Figures.m_CpuPercent) +
            ",\"memory\":" + JsonNumber(Figures.m_ResidentBytes) + ",\"p50\":" + JsonNumber(Figures.m_Pass.m_P50Ms) +
            ",\"p99\":" + JsonNumber(Figures.m_Pass.m_P99Ms) + "},\"players\":[";
    for (size_t i = 0; i < Players.size(); ++i)
    {
        const tPlayerFigures& Player = Players[i];
        // The first object has no leading comma and each later one does, so an empty list gives
        // [].
        Json += (i > 0 ? ",{" : "{") + std::string("\"id\":") + JsonNumber(Player.m_Id) +
                ",\"name\":" + JsonString(Player.m_Name) + ",\"address\":" + JsonString(Player.m_Address) +
                ",\"game\":" + JsonString(Player.m_Game) + ",\"ping\":" + JsonNumber(Player.m_Ping) +
                ",\"admin\":" + (Player.m_bAdministrator ? "true" : "false") +
                ",\"connected\":" + JsonNumber(static_cast<double>(Player.m_ConnectedSeconds)) + "}";
    }
    Json += "],\"resources\":[";
    for (size_t i = 0; i < Resources.size(); ++i)
    {
        const tResourceFigures& Resource = Resources[i];
        Json += (i > 0 ? ",{" : "{") + std::string("\"name\":") + JsonString(Resource.m_Name) +
                ",\"state\":" + JsonString(Resource.m_State) + ",\"languages\":" + JsonString(Resource.m_Languages) +
                ",\"msPerSecond\":" + JsonNumber(Resource.m_MsPerSecond) +
                ",\"callsPerSecond\":" + JsonNumber(Resource.m_CallsPerSecond) +
                ",\"elements\":" + JsonNumber(Resource.m_Elements) + "}";
    }
    Json += "],\"history\":[";
    // Keeps only the newest HistoryCount samples. With 100 samples and a count of 60, Skip is 40
    // and samples 40 to 99 are written; a count of 0 gives an empty array.
    const size_t Skip = History.size() > HistoryCount ? History.size() - HistoryCount : 0;
    for (size_t i = Skip; i < History.size(); ++i)
    {
        const tServerSample& Point = History[i];
        // Each point is an array of eight numbers in a fixed order: seconds, players, pass p50,
        // pass p99, cpu percent, resident bytes, bytes in per second, bytes out per second.
        Json += (i > Skip ? ",[" : "[") + std::to_string(Point.m_UnixMs / 1000) + "," + // whole seconds, all digits
                JsonNumber(Point.m_Players) + "," + JsonNumber(Point.m_PassP50Ms) + "," +
                JsonNumber(Point.m_PassP99Ms) + "," + JsonNumber(Point.m_CpuPercent) + "," +
                JsonNumber(Point.m_ResidentBytes) + "," + JsonNumber(Point.m_BytesInPerSecond) + "," +
                JsonNumber(Point.m_BytesOutPerSecond) + "]";
    }
    return Json + "]}";
}
