// Network event round trip over loopback: the real game server (ENet) runs its main loop on a
// thread; a Lua handler answers each "pong" from the protocol client with the next "ping", and the
// client answers each "ping" with a "pong". One iteration is one event from the script to the
// client and one back. The server's main loop sleeps 5 ms per pass with a client connected, so the
// figure is mostly that wait: it is the latency a script author sees.
#include <benchmark/benchmark.h>

#include <enet/enet.h>
#include <memory>
#include <string>
#include <thread>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Scripting/Resource.h"
#include "Server/ServerComposition.h"
#include "Server/App/ServerConfiguration.h"
#include "tests/Server/ServerProcessTools.h"
#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/ProtocolClient/WorldMessages.h"

namespace
{
using namespace Tarnwell3D;
using namespace ProtoClient;

constexpr int kTimeoutMs = 10000;

const char kScript[] = "addNetworkHandler('pong', function(client, n) triggerNetworkEvent('ping', client, n + 1) end)\n"
                       "addNetworkHandler('start', function(client) triggerNetworkEvent('ping', client, 1) end)";

void NetworkEventRoundTrip(benchmark::State& State)
{
    FILE* pQuiet = fopen("/dev/null", "w");
    Context TheContext;
    TheContext.SetConsole(pQuiet);
    enet_initialize();
    const uint16_t Port = FindFreePort();
    const std::string Text = "<server><bindip>127.0.0.1</bindip><port>" + std::to_string(Port) +
                             "</port><httpserver>false</httpserver><game>gta:sa</game></server>";
    Strong<Stream> pText = Strong<Stream>::Adopt(new CMemoryStream(Text.data(), Text.size()));
    std::unique_ptr<CElementChunk> pRoot(CElementChunk::Load(pText.Get()));
    std::unique_ptr<CGTAServer> pServer = ComposeServer(&TheContext);
    if (!pServer->ParseConfig(CServerConfiguration(pRoot.get())) || !pServer->StartServer())
    {
        State.SkipWithError("the server did not start");
        return;
    }
    CResourceMgr& Resources = pServer->GetResourceMgr();
    Strong<Tarnwell3D::CResource> pResource = Strong<Tarnwell3D::CResource>::Adopt(Resources.NewResource("bench"));
    Resources.CreateEnvironments(pResource.Get());
    Strong<Stream> pSource = Strong<Stream>::Adopt(new CMemoryStream(kScript, sizeof(kScript) - 1));
    if (!Resources.RunScript(pResource.Get(), {RESOURCE_SCRIPT_LUA, "bench.lua", ""}, pSource.Get()))
    {
        State.SkipWithError("the script did not run");
        return;
    }
    std::thread Loop([&] { pServer->MainLoop(); });

    CProtocolClient Client;
    tConnectOptions Options;
    Options.port = Port;
    Options.nickname = "Bench";
    Options.game = 3;
    if (Client.Connect(Options, kTimeoutMs) && Client.Admit({}, kTimeoutMs) && Client.Join(kTimeoutMs))
    {
        Client.Send(EncodeNetworkEvent({"start", {}}));
        for (auto _ : State)
        {
            tMessage Message;
            tNetworkEvent Event;
            if (!Client.WaitFor(MSG_NETWORK_EVENT, &Message, kTimeoutMs) ||
                !DecodeNetworkEvent(Message.payload, Event) || Event.values.empty())
            {
                State.SkipWithError("no ping");
                break;
            }
            Client.Send(EncodeNetworkEvent({"pong", {Event.values[0]}}));
        }
        Client.Disconnect();
    }
    else
        State.SkipWithError("the client could not join");
    pServer->RequestStop();
    Loop.join();
    {
        CLockable::CLock Guard(pServer->GetLock());
        Resources.RemoveResourceRegistrations(pResource.Get());
        Resources.DestroyEnvironments(pResource.Get());
    }
    pServer.reset();
    fclose(pQuiet);
}
BENCHMARK(NetworkEventRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
