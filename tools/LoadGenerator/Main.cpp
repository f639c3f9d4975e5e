// brindle-loadgen: a light crowd of game clients against a running server (or a bare relay). The
// clients are split over -processes processes, each one ENet host with many peers bound to its own
// loopback address; every client sends its player's sync record every -interval ms, and the crowd
// reports the records delivered (against N x (N-1) per interval), bytes per client per second and
// the age of records at receipt (p50/p99). With -pid it also reads the target's CPU time over the
// measured window and its RSS (start, end, maximum). -stall K has K clients stop servicing their
// connection for the whole window, as frozen clients do, and reports how many players the target still has afterwards.
// Usage: brindle-loadgen [-host 127.0.0.1] [-port 22000] [-game 3] [-clients 32] [-processes 1]
//        [-seconds 10] [-interval 30] [-stall 0] [-spread 0] [-relay] [-pid 0]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/Server/ServerProcessTools.h"
#include "tools/LoadGenerator/Crowd.h"
#include "tools/ProtocolClient/Query.h"

namespace
{
constexpr int kConnectTimeoutMs = 120000;
constexpr int kSettleSeconds = 2;

struct tOptions
{
    ProtoClient::tConnectOptions connect;
    int clients = 32;
    int processes = 1;
    int seconds = 10;
    int interval = 30;
    int stall = 0;
    float spread = 0;
    bool relay = false;
    pid_t pid = 0;
};

// What one process sends back: its counts and how many of its clients the target dropped.
struct tShare
{
    tCrowdCounts counts;
    uint64_t disconnected = 0;
};

bool ParseOptions(int argc, char** argv, tOptions& options)
{
    options.connect.nickname = "load";
    options.connect.game = 3;
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (name == "-relay")
        {
            options.relay = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (name == "-host")
            options.connect.host = value;
        else if (name == "-port")
            options.connect.port = static_cast<uint16_t>(std::atoi(value));
        else if (name == "-game")
            options.connect.game = static_cast<uint8_t>(std::atoi(value));
        else if (name == "-clients")
            options.clients = std::atoi(value);
        else if (name == "-processes")
            options.processes = std::atoi(value);
        else if (name == "-seconds")
            options.seconds = std::atoi(value);
        else if (name == "-interval")
            options.interval = std::atoi(value);
        else if (name == "-stall")
            options.stall = std::atoi(value);
        else if (name == "-spread")
            options.spread = static_cast<float>(std::atof(value));
        else if (name == "-pid")
            options.pid = static_cast<pid_t>(std::atoi(value));
        else
            return false;
    }
    return options.clients >= 1 && options.clients <= 127 && options.processes >= 1 &&
           options.processes <= options.clients && options.seconds >= 1 && options.interval >= 1 &&
           options.stall >= 0 && options.stall < options.clients;
}

bool WriteAll(int fd, const void* data, size_t length)
{
    const char* at = static_cast<const char*>(data);
    while (length > 0)
    {
        const ssize_t written = write(fd, at, length);
        if (written <= 0)
            return false;
        at += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t length)
{
    char* at = static_cast<char*>(data);
    while (length > 0)
    {
        const ssize_t got = read(fd, at, length);
        if (got <= 0)
            return false;
        at += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteShare(int fd, tShare& share)
{
    tCrowdCounts& counts = share.counts;
    const uint64_t head[4] = {counts.m_Sent, counts.m_Received, counts.m_Bytes, share.disconnected};
    return WriteAll(fd, head, sizeof(head)) &&
           WriteAll(fd, counts.m_Ages.GetCounts().data(), CAgeHistogram::kBuckets * sizeof(uint64_t));
}

bool ReadShare(int fd, tShare& share)
{
    uint64_t head[4];
    std::vector<uint64_t> ages(CAgeHistogram::kBuckets);
    if (!ReadAll(fd, head, sizeof(head)) || !ReadAll(fd, ages.data(), ages.size() * sizeof(uint64_t)))
        return false;
    tCrowdCounts counts;
    for (size_t age = 0; age < ages.size(); ++age)
        counts.m_Ages.AddBucket(age, ages[age]);
    counts.m_Sent = head[0];
    counts.m_Received = head[1];
    counts.m_Bytes = head[2];
    share.counts.Merge(counts);
    share.disconnected += head[3];
    return true;
}

// One process's part: connect, say ready, keep the crowd alive until told to go, measure, report.
int RunShare(const tOptions& options, int process, int first, int count, int stall, int ready, int go)
{
    CCrowd crowd;
    ProtoClient::tConnectOptions connect = options.connect;
    connect.nickname += std::to_string(process) + "_"; // names are unique across the processes
    const std::string bindAddress = "127.0.0." + std::to_string(2 + process);
    const bool connected = crowd.Connect(connect, bindAddress, count, stall, !options.relay, kConnectTimeoutMs);
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(0.0f, options.spread);
    for (int i = 0; i < count; ++i)
    {
        if (options.relay)
            crowd.SetPlayerId(static_cast<size_t>(i), first + i + 1);
        random.seed(static_cast<unsigned>(first + i));
        if (options.spread > 0)
            crowd.SetPosition(static_cast<size_t>(i), coordinate(random), coordinate(random));
    }
    const char status = connected ? 1 : 0;
    if (!WriteAll(ready, &status, 1) || !connected)
        return 1;
    pollfd wait{go, POLLIN, 0};
    while (poll(&wait, 1, 0) == 0)
        crowd.Run(std::chrono::milliseconds(options.interval), std::chrono::milliseconds(options.interval));
    crowd.SetStalled(true);
    tShare share;
    share.counts = crowd.Run(std::chrono::seconds(options.seconds), std::chrono::milliseconds(options.interval));
    share.disconnected = crowd.CountDisconnected();
    return WriteShare(ready, share) ? 0 : 1;
}

// The target's player count from a server query; -1 without an answer.
int QueryPlayerCount(const ProtoClient::tConnectOptions& connect)
{
    // Marker, "SGP", version 1, an information request for the info section with the player count.
    const ProtoClient::Bytes request = {0xFF, 0xFF, 'S', 'G', 'P', 0, 1, 1, 0x01, 0x20};
    ProtoClient::Bytes answer;
    if (!ProtoClient::Query(connect.host, connect.port, request, answer) || answer.size() < 12)
        return -1;
    return answer[11]; // after the header, game id, flags and the echoed info mask
}

double ReadRssMb(pid_t pid)
{
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : std::atof(status.c_str() + at + 6) / 1024.0;
}
} // namespace

int main(int argc, char** argv)
{
    tOptions options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: brindle-loadgen [-host H] [-port P] [-game G] [-clients 1-127] [-processes N] "
                             "[-seconds S] [-interval MS] [-stall K] [-spread METRES] [-relay] [-pid PID]\n");
        return 2;
    }
    enet_initialize();
    std::vector<pid_t> children;
    std::vector<int> readies;
    std::vector<int> goes;
    int first = 0;
    for (int process = 0; process < options.processes; ++process)
    {
        const int count = options.clients / options.processes + (process < options.clients % options.processes);
        const int stall = options.stall / options.processes + (process < options.stall % options.processes);
        int ready[2];
        int go[2];
        if (pipe(ready) != 0 || pipe(go) != 0)
            return 1;
        const pid_t child = fork();
        if (child == 0)
        {
            close(ready[0]);
            close(go[1]);
            _exit(RunShare(options, process, first, count, stall, ready[1], go[0]));
        }
        close(ready[1]);
        close(go[0]);
        children.push_back(child);
        readies.push_back(ready[0]);
        goes.push_back(go[1]);
        first += count;
    }
    bool allReady = true;
    for (int fd : readies)
    {
        char status = 0;
        allReady = ReadAll(fd, &status, 1) && status == 1 && allReady;
    }
    // Everyone keeps sending while the target's streaming pass (every second by default) makes the
    // last players to join exist for the others.
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    const std::string stat = "/proc/" + std::to_string(options.pid) + "/stat";
    const double cpuBefore = options.pid ? CpuSecondsFromStat(stat) : 0;
    const double rssStart = options.pid ? ReadRssMb(options.pid) : 0;
    for (int fd : goes)
        WriteAll(fd, "g", 1);
    double rssMax = rssStart;
    double rssEnd = rssStart;
    std::vector<pollfd> waits;
    for (int fd : readies)
        waits.push_back({fd, POLLIN, 0});
    // Samples the target's memory every second until every process has its counts ready.
    while (allReady && options.pid)
    {
        rssEnd = ReadRssMb(options.pid);
        rssMax = std::max(rssMax, rssEnd);
        if (poll(waits.data(), waits.size(), 1000) > 0 &&
            std::all_of(waits.begin(), waits.end(), [](pollfd& w) { return poll(&w, 1, 0) > 0; }))
            break;
    }
    const double cpu = options.pid ? CpuSecondsFromStat(stat) - cpuBefore : 0;
    tShare total;
    bool allCounted = allReady;
    for (int fd : readies)
        allCounted = allReady && ReadShare(fd, total) && allCounted;
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
    if (!allCounted)
    {
        std::fprintf(stderr, "not every client joined; nothing measured\n");
        return 1;
    }

    const tCrowdCounts& counts = total.counts;
    const int active = options.clients - options.stall;
    const double passes = options.seconds * 1000.0 / options.interval;
    const double expected = passes * active * (options.clients - 1);
    std::printf("clients %d (stalled %d) processes %d seconds %d: sent %llu received %llu = %.1f%% of %.0f; "
                "%.0f bytes/client/s; age p50 %u ms p99 %u ms",
                options.clients, options.stall, options.processes, options.seconds,
                static_cast<unsigned long long>(counts.m_Sent), static_cast<unsigned long long>(counts.m_Received),
                100.0 * static_cast<double>(counts.m_Received) / expected, expected,
                static_cast<double>(counts.m_Bytes) / active / options.seconds, counts.m_Ages.Percentile(0.5),
                counts.m_Ages.Percentile(0.99));
    if (options.pid)
        std::printf("; target cpu %.2f s = %.2f us/record; rss start %.1f end %.1f max %.1f MB", cpu,
                    counts.m_Received ? cpu * 1e6 / static_cast<double>(counts.m_Received) : 0.0, rssStart, rssEnd,
                    rssMax);
    if (options.stall)
        std::printf("; players on the target after the window %d of %d", QueryPlayerCount(options.connect),
                    options.clients);
    std::printf("; clients the target disconnected %llu", static_cast<unsigned long long>(total.disconnected));
    std::printf("\n");
    return 0;
}
