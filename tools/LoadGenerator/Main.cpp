// brindle-loadgen: joins a crowd of protocol clients to a running server and has each send its
// player's sync record every 30 ms (the server's scripts must spawn the players), then prints the
// records sent and received.
// Usage: brindle-loadgen [-host 127.0.0.1] [-port 22000] [-game 3] [-clients 32] [-seconds 10]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/LoadGenerator/SyncLoad.h"

int main(int argc, char** argv)
{
    ProtoClient::tConnectOptions Options;
    Options.nickname = "load";
    Options.game = 3;
    int Clients = 32, Seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string Name = argv[i];
        const char* pszValue = argv[i + 1];
        if (Name == "-host")
            Options.host = pszValue;
        else if (Name == "-port")
            Options.port = static_cast<uint16_t>(std::atoi(pszValue));
        else if (Name == "-game")
            Options.game = static_cast<uint8_t>(std::atoi(pszValue));
        else if (Name == "-clients")
            Clients = std::atoi(pszValue);
        else if (Name == "-seconds")
            Seconds = std::atoi(pszValue);
        else
        {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (Clients < 1 || Clients > 127 || Seconds < 1)
    {
        std::fprintf(stderr, "-clients is 1 to 127 and -seconds at least 1\n");
        return 2;
    }
    CSyncLoad Load;
    if (!Load.Connect(Options, Clients, true, 10000))
    {
        std::fprintf(stderr, "only %zu clients joined\n", Load.GetCount() - 1);
        return 1;
    }
    const CSyncLoad::tCounts Counts = Load.Run(std::chrono::seconds(Seconds), std::chrono::milliseconds(30));
    std::printf("%d clients, %d s: %llu records sent, %llu received\n", Clients, Seconds,
                static_cast<unsigned long long>(Counts.m_Sent), static_cast<unsigned long long>(Counts.m_Received));
    return 0;
}
