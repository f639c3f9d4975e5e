// Admission under load: starts brindle-server in a temporary folder (maxplayers 127, bindip
// 127.0.0.1), connects, admits and joins 127 protocol clients one after another over loopback, and
// reports the wall time per admission (connect request to acceptance) and per full join, and the
// server's CPU time over the whole run from /proc/<pid>/stat.
// Usage: admission-load [path to brindle-server] [-multithreaded|-disablemultithreaded]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/Server/ServerProcessTools.h"
#include "tools/ProtocolClient/ProtocolClient.h"

namespace
{
using Clock = std::chrono::steady_clock;
// Also written as maxplayers into server.xml below, so the last client takes the server's last
// free slot.
constexpr int kClients = 127;
// Connect, Admit and Join each get their own 10-second limit, so one client can take up to 30
// seconds before the run stops.
constexpr int kTimeoutMs = 10000;

double Milliseconds(Clock::duration Duration)
{
    return std::chrono::duration<double, std::milli>(Duration).count();
}

// Takes the times by value and sorts that copy. With 127 samples the median is index 63 and p95 is
// index 127 * 95 / 100 = 120. The callers always pass at least one sample, since the client loop
// always runs at least once.
void Report(const char* pszWhat, std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    double Sum = 0;
    for (double Time : Times)
        Sum += Time;
    printf("%-10s mean %7.2f ms  median %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", pszWhat, Sum / Times.size(),
           Times[Times.size() / 2], Times[Times.size() * 95 / 100], Times.back());
}
} // namespace

int main(int argc, char** argv)
{
    const std::string Binary = argc > 1 ? argv[1] : BRINDLE_BINARY_DIR "/Server/brindle-server";
    const char* pszMode = argc > 2 ? argv[2] : "-disablemultithreaded";
    // mkdtemp rewrites the trailing XXXXXX in place, so this must be a writable array, not a
    // pointer to a string literal.
    char szFolder[] = "/tmp/brindle-loadXXXXXX";
    if (mkdtemp(szFolder) == nullptr)
        return 1;
    const std::string Folder = szFolder;
    if (std::system(("cp '" + Binary + "' " + Folder + "/").c_str()) != 0)
    {
        std::system(("rm -rf " + Folder).c_str());
        return 1;
    }
    const uint16_t Port = FindFreePort();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the server starts.
    std::ofstream(Folder + "/server.xml")
        << "<server><bindip>127.0.0.1</bindip><port>" << Port << "</port><httpserver>false</httpserver><maxplayers>"
        << kClients << "</maxplayers></server>";

    const pid_t Pid = StartServerIn(Folder, {"-noinput", pszMode}, false);
    if (Pid < 0)
    {
        std::system(("rm -rf " + Folder).c_str());
        return 1;
    }
    // A server that never listens shows as the first client failing.
    WaitForFileText(Folder + "/console.txt", "listening on port", std::chrono::seconds(10));

    // Read only after the server is listening, so its startup work is left out of the CPU figure.
    const double CpuBefore = CpuSecondsFromStat("/proc/" + std::to_string(Pid) + "/stat");
    std::vector<std::unique_ptr<ProtoClient::CProtocolClient>> Clients;
    std::vector<double> Admissions;
    std::vector<double> Joins;
    const Clock::time_point RunStart = Clock::now();
    bool bFailed = false;
    for (int Number = 0; Number < kClients && !bFailed; ++Number)
    {
        ProtoClient::tConnectOptions Options;
        Options.port = Port;
        Options.nickname = "Load" + std::to_string(Number);
        Options.game = 1;
        auto pClient = std::make_unique<ProtoClient::CProtocolClient>();
        const Clock::time_point Start = Clock::now();
        // If Connect fails, short-circuiting skips Admit, yet the elapsed time is still recorded
        // here, and so is the join time below.
        bFailed = !pClient->Connect(Options, kTimeoutMs) || !pClient->Admit({}, kTimeoutMs);
        Admissions.push_back(Milliseconds(Clock::now() - Start));
        // Join time is measured from the same Start, so it includes the admission.
        bFailed = bFailed || !pClient->Join(kTimeoutMs);
        Joins.push_back(Milliseconds(Clock::now() - Start));
        pClient->GetQueue().clear();
        Clients.push_back(std::move(pClient));
        // The pumping grows with the number of clients: over 127 clients this loop makes 127 * 128
        // / 2 = 8128 Pump calls.
        for (auto& pEarlier : Clients) // keep every connection serviced and acknowledged
        {
            pEarlier->Pump(0);
            pEarlier->GetQueue().clear();
        }
    }
    const double Wall = Milliseconds(Clock::now() - RunStart);
    const double Cpu = CpuSecondsFromStat("/proc/" + std::to_string(Pid) + "/stat") - CpuBefore;

    // Clients also holds a client whose step failed, so the printed count includes it.
    printf("mode %s: %zu clients admitted and joined%s\n", pszMode, Clients.size(),
           bFailed ? " (then one FAILED)" : "");
    Report("admission", Admissions);
    Report("join", Joins);
    // The share of one core is CPU milliseconds over wall milliseconds; for example, 0.5 s of CPU
    // across a 2000 ms run gives 25%.
    printf("wall %.0f ms; server CPU %.3f s (%.2f ms per client, %.1f%% of one core)\n", Wall, Cpu,
           1000 * Cpu / Clients.size(), 100 * Cpu * 1000 / Wall);

    Clients.clear();
    // Waits for the server to exit before deleting the folder it runs in.
    kill(Pid, SIGINT);
    waitpid(Pid, nullptr, 0);
    std::system(("rm -rf " + Folder).c_str());
    return bFailed ? 1 : 0;
}
