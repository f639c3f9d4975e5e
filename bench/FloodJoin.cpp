// flood-join: how joins fare while another address floods the game port. A thread on 127.0.0.3
// sends either junk datagrams or raw ENet connection requests (each a new connection that is never
// acknowledged) at the given rate; meanwhile protocol clients from 127.0.0.1 connect, pass the
// file check and join one after another. Reports the joins that succeeded within the timeout and
// the time each took, and what the flood sent.
// Usage: flood-join -port P [-junk RATE | -connects RATE] [-joins 15] [-timeout 2000]
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/Network/RawConnectRequest.h"
#include "tools/ProtocolClient/ProtocolClient.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Sends at the rate until told to stop, in batches each millisecond; returns the count sent.
uint64_t Flood(uint16_t port, int rate, bool connects, const std::atomic<bool>& stop)
{
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr("127.0.0.3");
    bind(sender, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<unsigned char> junk(100);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<unsigned char>(i * 37 + 11); // never the query marker
    uint64_t sent = 0;
    uint32_t connectId = 1;
    const Clock::time_point start = Clock::now();
    while (!stop)
    {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        for (; sent < static_cast<uint64_t>(elapsed * rate) && !stop; ++sent)
        {
            const std::vector<unsigned char> datagram = connects ? RawConnectRequest(connectId++) : junk;
            sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(sender);
    return sent;
}
} // namespace

int main(int argc, char** argv)
{
    uint16_t port = 0;
    int rate = 0;
    bool connects = false;
    int joins = 15;
    int timeoutMs = 2000;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "-port")
            port = static_cast<uint16_t>(value);
        else if (name == "-junk" || name == "-connects")
        {
            rate = value;
            connects = name == "-connects";
        }
        else if (name == "-joins")
            joins = value;
        else if (name == "-timeout")
            timeoutMs = value;
    }
    if (port == 0 || joins < 1)
    {
        std::fprintf(stderr, "usage: flood-join -port P [-junk RATE | -connects RATE] [-joins 15] [-timeout 2000]\n");
        return 2;
    }
    enet_initialize();
    std::atomic<bool> stop{false};
    uint64_t flooded = 0;
    std::thread flood([&] { flooded = rate > 0 ? Flood(port, rate, connects, stop) : 0; });
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the flood is under way
    std::vector<double> times;
    int joined = 0;
    for (int i = 0; i < joins; ++i)
    {
        ProtoClient::tConnectOptions options;
        options.port = port;
        options.game = 1;
        options.nickname = "joiner" + std::to_string(i);
        ProtoClient::CProtocolClient client;
        const Clock::time_point start = Clock::now();
        const bool ok = client.Connect(options, timeoutMs) && client.Admit({}, timeoutMs) && client.Join(timeoutMs);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (ok && ms <= timeoutMs)
        {
            ++joined;
            times.push_back(ms);
        }
        client.Disconnect(6, 500);
    }
    stop = true;
    flood.join();
    std::sort(times.begin(), times.end());
    std::printf("flood %s %d/s (%llu sent): %d of %d joins within %d ms", connects ? "connects" : "junk", rate,
                static_cast<unsigned long long>(flooded), joined, joins, timeoutMs);
    if (!times.empty())
        std::printf("; join time median %.0f ms, max %.0f ms", times[times.size() / 2], times.back());
    std::printf("\n");
    return 0;
}
