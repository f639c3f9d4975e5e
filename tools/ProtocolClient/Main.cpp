// protoclient-cli: connects to a game server as a client, passes admission, joins, chats and
// leaves, printing every message it receives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/ProtocolClient/WorldMessages.h"

using namespace ProtoClient;

namespace
{
void PrintUsage()
{
    printf("usage: protoclient-cli [--host H] [--port P] [--name N] [--game G] [--password W]\n"
           "                       [--chat TEXT]... [--wait MS]\n");
}
} // namespace

// Options come in pairs: each must start with "--" and have a value after it, otherwise usage is
// printed and the exit code is 2. Repeating --chat queues several lines.
int main(int argc, char** argv)
{
    tConnectOptions options;
    options.nickname = "protoclient";
    options.game = 3;
    std::vector<std::string> chats;
    int waitMs = 1000;
    for (int i = 1; i < argc; ++i)
    {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value || strncmp(option, "--", 2) != 0)
        {
            PrintUsage();
            return 2;
        }
        ++i;
        if (!strcmp(option, "--host"))
            options.host = value;
        else if (!strcmp(option, "--port"))
            options.port = static_cast<uint16_t>(atoi(value));
        else if (!strcmp(option, "--name"))
            options.nickname = value;
        else if (!strcmp(option, "--game"))
            options.game = static_cast<uint8_t>(atoi(value));
        else if (!strcmp(option, "--password"))
            options.password = value;
        else if (!strcmp(option, "--chat"))
            chats.push_back(value);
        else if (!strcmp(option, "--wait"))
            waitMs = atoi(value);
        else
        {
            PrintUsage();
            return 2;
        }
    }

    CProtocolClient client;
    // Prints every received message, preferring the world-message description and falling back to
    // the generic one when that gives an empty string.
    client.SetObserver(
        [](const tMessage& message)
        {
            std::string line = DescribeWorldMessage(message.id, message.payload);
            if (line.empty())
                line = DescribeMessage(message.id, message.payload);
            printf("<- %s\n", line.c_str());
        });
    if (!client.Connect(options))
    {
        fprintf(stderr, "could not connect to %s:%u\n", options.host.c_str(), options.port);
        return 1;
    }
    printf("connected to %s:%u as %s\n", options.host.c_str(), options.port, options.nickname.c_str());
    // Connect, Admit and Join must succeed in this order; any failure exits with 1.
    if (!client.Admit())
    {
        // A disconnect during admission counts as a refusal with the server's reason; otherwise no
        // answer arrived in time.
        fprintf(stderr, client.WasDisconnected() ? "refused, reason %u\n" : "no admission answer\n",
                client.GetDisconnectReason());
        return 1;
    }
    if (!client.Join())
    {
        fprintf(stderr, "join did not complete\n");
        return 1;
    }
    for (const std::string& chat : chats)
    {
        printf("-> CHAT %s\n", chat.c_str());
        client.SendChat(chat);
    }
    // Pumps in slices of at most 100 ms so a disconnect is noticed between them; a 250 ms wait
    // runs as 100, 100 and 50.
    for (int waited = 0; waited < waitMs && !client.WasDisconnected(); waited += 100)
        client.Pump(waitMs - waited < 100 ? waitMs - waited : 100); // a kick ends the wait
    // Being disconnected by the server still exits with 0 after printing the reason.
    if (client.WasDisconnected())
    {
        printf("disconnected, reason %u\n", client.GetDisconnectReason());
        return 0;
    }
    client.Disconnect();
    printf("left\n");
    return 0;
}
