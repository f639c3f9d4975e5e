// brindle-rcon: opens the remote console of a running server from a terminal. Usage:
//   brindle-rcon HOST PORT            (asks for the password on standard input's first line)
// Then each line typed is run on the server ("/start race", "/say hello") and the replies are
// printed with their level. The password is read from the environment BRINDLE_RCON_PASSWORD when
// set, so it need not appear in the shell's history.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/RConClient/RConClient.h"

using namespace RConClient;

namespace
{
const char* const kLevels[] = {"NONE", "VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "CRITICAL"};
constexpr int kReplyWaitMs = 500;

void PrintReplies(CRConClient& Client, int FirstWaitMs)
{
    tReply Reply;
    for (int Wait = FirstWaitMs; Client.WaitForReply(Reply, Wait); Wait = kReplyWaitMs / 5)
    {
        if (Reply.m_Id == 1)
            std::printf("[%s] %s\n", Reply.m_Value < 7 ? kLevels[Reply.m_Value] : "?", Reply.m_Text.c_str());
    }
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }
    const int Port = std::atoi(argv[2]);
    CRConClient Client;
    std::string Error;
    if (Port <= 0 || Port > 65535 || !Client.Connect(argv[1], static_cast<uint16_t>(Port), Error))
    {
        std::fprintf(stderr, "cannot connect to %s:%s: %s\n", argv[1], argv[2], Error.c_str());
        return 1;
    }
    std::string Password;
    if (const char* pszPassword = std::getenv("BRINDLE_RCON_PASSWORD"))
        Password = pszPassword;
    else
    {
        std::fprintf(stderr, "password: ");
        std::getline(std::cin, Password);
    }
    Client.SendAuth(Password);
    tReply Reply;
    while (Client.WaitForReply(Reply, 5000) && Reply.m_Id != 2)
    {
    }
    if (Reply.m_Id != 2 || Reply.m_Value != 1)
    {
        std::fprintf(stderr, "login refused\n");
        return 1;
    }
    std::fprintf(stderr, "logged in; type console lines (\"/start race\"), end with Ctrl-D\n");
    for (std::string Line; std::getline(std::cin, Line);)
    {
        if (Line.empty())
            continue;
        if (!Client.SendCommand(Line))
        {
            std::fprintf(stderr, "the connection is closed\n");
            return 1;
        }
        PrintReplies(Client, kReplyWaitMs);
    }
    return 0;
}
