// Sync forwarding cost, the server against a bare relay. A crowd of protocol clients on loopback
// sends player sync every 30 ms; the server (in this process, on its real ENet transport, players
// placed for each client so that everyone is within stream distance of everyone) forwards each
// record to the other clients, and so does a bare ENet relay that sends every packet it receives
// to every other peer unchanged. The figure is CPU time of the forwarding threads per record the
// clients received; the ratio compares the server with the relay.
// Usage: sync-relay-load [clients 32] [seconds 10]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "Engine/Context.h"
#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetMachines.h"
#include "Server/GTAServer.h"
#include "Server/ServerConfiguration.h"
#include "tests/Server/ServerProcessTools.h"
#include "tools/LoadGenerator/SyncLoad.h"

namespace
{
using namespace Tarnwell3D;
constexpr int kTimeoutMs = 10000;

// utime + stime of one thread of this process, in seconds.
double ThreadCpuSeconds(pid_t Tid)
{
    return CpuSecondsFromStat("/proc/self/task/" + std::to_string(Tid) + "/stat");
}

// The thread of this process with the name, or 0.
pid_t FindThread(const std::string& Name)
{
    pid_t Found = 0;
    if (DIR* pTasks = opendir("/proc/self/task"))
    {
        while (dirent* pEntry = readdir(pTasks))
        {
            std::ifstream Comm(std::string("/proc/self/task/") + pEntry->d_name + "/comm");
            std::string Text;
            if (std::getline(Comm, Text) && Text == Name)
                Found = static_cast<pid_t>(std::atoi(pEntry->d_name));
        }
        closedir(pTasks);
    }
    return Found;
}

struct tResult
{
    double m_CpuSeconds = 0;
    CSyncLoad::tCounts m_Counts;
};

// Every packet from one peer goes to every other connected peer, as it came.
tResult RunRelay(int Clients, int Seconds)
{
    ENetAddress Address;
    enet_address_set_host(&Address, "127.0.0.1");
    Address.port = FindFreePort();
    ENetHost* pHost = enet_host_create(&Address, 128, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT, 0, 0);
    enet_host_compress_with_range_coder(pHost);
    bool bStop = false;
    pid_t RelayTid = 0;
    std::thread Relay(
        [&]
        {
            RelayTid = static_cast<pid_t>(syscall(SYS_gettid));
            ENetEvent Event;
            while (!__atomic_load_n(&bStop, __ATOMIC_ACQUIRE))
            {
                while (enet_host_service(pHost, &Event, 1) > 0)
                {
                    if (Event.type != ENET_EVENT_TYPE_RECEIVE)
                        continue;
                    for (size_t i = 0; i < pHost->peerCount; ++i)
                    {
                        ENetPeer* pPeer = &pHost->peers[i];
                        if (pPeer != Event.peer && pPeer->state == ENET_PEER_STATE_CONNECTED)
                            enet_peer_send(pPeer, Event.channelID, Event.packet);
                    }
                    if (Event.packet->referenceCount == 0)
                        enet_packet_destroy(Event.packet);
                }
            }
        });
    CSyncLoad Load;
    ProtoClient::tConnectOptions Options;
    Options.port = Address.port;
    Options.nickname = "relay";
    tResult Result;
    if (Load.Connect(Options, Clients, false, kTimeoutMs))
    {
        for (int Client = 0; Client < Clients; ++Client)
            Load.SetPlayerId(static_cast<size_t>(Client), Client + 1);
        Load.Run(std::chrono::seconds(1), std::chrono::milliseconds(30)); // settle
        const double Before = ThreadCpuSeconds(RelayTid);
        Result.m_Counts = Load.Run(std::chrono::seconds(Seconds), std::chrono::milliseconds(30));
        Result.m_CpuSeconds = ThreadCpuSeconds(RelayTid) - Before;
    }
    __atomic_store_n(&bStop, true, __ATOMIC_RELEASE);
    Relay.join();
    enet_host_destroy(pHost);
    return Result;
}

tResult RunServer(int Clients, int Seconds, bool bMultithreaded)
{
    const uint16_t Port = FindFreePort();
    const std::string Text = "<server><bindip>127.0.0.1</bindip><port>" + std::to_string(Port) +
                             "</port><httpserver>false</httpserver><game>gta:sa</game><maxplayers>127</maxplayers>"
                             "<multithreaded>" +
                             (bMultithreaded ? "true" : "false") + "</multithreaded></server>";
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Text.data(), Text.size()));
    std::unique_ptr<CElementChunk> pRoot(CElementChunk::Load(pStream.Get()));
    std::unique_ptr<CGTAServer> pServer(new CGTAServer(Context::Get()));
    tResult Result;
    if (!pServer->ParseConfig(CServerConfiguration(pRoot.get())) || !pServer->StartServer())
        return Result;
    pid_t LoopTid = 0;
    std::thread Loop(
        [&]
        {
            LoopTid = static_cast<pid_t>(syscall(SYS_gettid));
            pServer->MainLoop();
        });

    CSyncLoad Load;
    ProtoClient::tConnectOptions Options;
    Options.port = Port;
    Options.nickname = "load";
    Options.game = 3;
    if (Load.Connect(Options, Clients, true, kTimeoutMs))
    {
        {
            CLockable::CLock Guard(pServer->GetLock());
            for (int Slot = 0; Slot < Clients; ++Slot)
            {
                CGTAServerManager& Elements = pServer->GetElements();
                Strong<CNetObject> pPlayer = Strong<CNetObject>::Adopt(Elements.Create(ELEMENT_PLAYER));
                pPlayer->SetPosition({static_cast<float>(Slot), 0, 0});
                Elements.RegisterNetObject(pPlayer);
                CNetMachine* pClient = pServer->GetMachines().GetMachine(Slot);
                pClient->SetPlayerId(pPlayer->GetId());
                pPlayer->SetSyncer(pClient, false);
            }
        }
        Load.Run(std::chrono::seconds(2), std::chrono::milliseconds(30)); // streaming creates everyone
        const pid_t NetworkTid = bMultithreaded ? FindThread("NetworkThread") : 0;
        const double Before = ThreadCpuSeconds(LoopTid) + (NetworkTid ? ThreadCpuSeconds(NetworkTid) : 0);
        Result.m_Counts = Load.Run(std::chrono::seconds(Seconds), std::chrono::milliseconds(30));
        Result.m_CpuSeconds = ThreadCpuSeconds(LoopTid) + (NetworkTid ? ThreadCpuSeconds(NetworkTid) : 0) - Before;
    }
    pServer->RequestStop();
    Loop.join();
    return Result;
}

void Report(const char* pszName, const tResult& Result, double RelayNs)
{
    const double Ns = Result.m_Counts.m_Received ? Result.m_CpuSeconds * 1e9 / Result.m_Counts.m_Received : 0;
    std::printf("%-22s sent %8llu  received %9llu  cpu %6.2f s  %7.0f ns/record", pszName,
                static_cast<unsigned long long>(Result.m_Counts.m_Sent),
                static_cast<unsigned long long>(Result.m_Counts.m_Received), Result.m_CpuSeconds, Ns);
    if (RelayNs > 0)
        std::printf("  %.2fx the relay", Ns / RelayNs);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    const int Clients = argc > 1 ? std::atoi(argv[1]) : 32;
    const int Seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (Clients < 2 || Clients > 127 || Seconds < 1)
    {
        std::fprintf(stderr, "usage: sync-relay-load [clients 2-127] [seconds]\n");
        return 2;
    }
    Context Engine; // the server needs the process-wide context for its log and files
    enet_initialize();
    std::printf("%d clients, sync every 30 ms, %d s each\n", Clients, Seconds);
    const tResult Relay = RunRelay(Clients, Seconds);
    const double RelayNs = Relay.m_Counts.m_Received ? Relay.m_CpuSeconds * 1e9 / Relay.m_Counts.m_Received : 0;
    Report("bare relay", Relay, 0);
    Report("server, single thread", RunServer(Clients, Seconds, false), RelayNs);
    Report("server, multithreaded", RunServer(Clients, Seconds, true), RelayNs);
    return 0;
}
