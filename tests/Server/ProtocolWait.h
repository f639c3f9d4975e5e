// Test helpers: joining a protocol test client to a server, and pumping it until a message it
// received satisfies a predicate.
// On the test's thread; the client is borrowed for the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tools/ProtocolClient/ProtocolClient.h"

// Connects the client to the loopback server on the port, admits and joins it; false at the first
// step that fails.
inline bool JoinServer(ProtoClient::CProtocolClient& Client, uint16_t Port, const std::string& Nickname, uint8_t Game,
                       int TimeoutMs)
{
    ProtoClient::tConnectOptions Options;
    Options.port = Port;
    Options.nickname = Nickname;
    Options.game = Game;
    return Client.Connect(Options, TimeoutMs) && Client.Admit({}, TimeoutMs) && Client.Join(TimeoutMs);
}

// Pumps the client until Predicate holds for a queued message, which is then taken off the
// queue; false when TimeoutMs passed first.
template <typename P> bool WaitForMessage(ProtoClient::CProtocolClient& Client, int TimeoutMs, P Predicate)
{
    for (auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
         std::chrono::steady_clock::now() < End;)
    {
        Client.Pump(5);
        auto& Queue = Client.GetQueue();
        for (auto It = Queue.begin(); It != Queue.end(); ++It)
        {
            if (Predicate(*It))
            {
                Queue.erase(It);
                return true;
            }
        }
    }
    return false;
}
