// Test helper: pumping a protocol test client until a message it received satisfies a predicate.
// On the test's thread; the client is borrowed for the call.
#pragma once

#include <chrono>

#include "tools/ProtocolClient/ProtocolClient.h"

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
