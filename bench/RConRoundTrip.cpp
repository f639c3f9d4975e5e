// Remote console round trip: starts brindle-server in a temporary folder with the remote console
// on (loopback only), logs in with the operator's client and times 200 command lines from sending
// to the last reply: "/nosuch" gets two log lines back (the unknown command and the warning). The
// server handles console frames once per main-loop pass, so an idle server (no game client, 50 ms
// sleep per pass) answers within one pass; the figures show that.
// Usage: rcon-roundtrip [path to brindle-server]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/Server/ServerProcessTools.h"
#include "tools/RConClient/RConClient.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kCommands = 200;
constexpr int kTimeoutMs = 5000;

bool RoundTrip(RConClient::CRConClient& Client)
{
    RConClient::tReply Reply;
    return Client.SendCommand("/nosuch") && Client.WaitForReply(Reply, kTimeoutMs) &&
           Client.WaitForReply(Reply, kTimeoutMs);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string Binary = argc > 1 ? argv[1] : BRINDLE_BINARY_DIR "/Server/brindle-server";
    char szFolder[] = "/tmp/brindle-rconXXXXXX";
    if (mkdtemp(szFolder) == nullptr)
        return 1;
    const std::string Folder = szFolder;
    const uint16_t RConPort = FindFreePort();
    std::ofstream(Folder + "/server.xml") << "<server><bindip>127.0.0.1</bindip><port>" << FindFreePort()
                                          << "</port><httpserver>false</httpserver><rcon>true</rcon><rconport>"
                                          << RConPort << "</rconport><rconpassword>bench</rconpassword></server>";
    pid_t Pid = -1;
    if (std::system(("cp '" + Binary + "' " + Folder + "/").c_str()) == 0)
        Pid = StartServerIn(Folder, {"-noinput"}, false);
    bool bFailed = Pid < 0 || !WaitForFileText(Folder + "/console.txt", "Resources loaded", std::chrono::seconds(10));

    RConClient::CRConClient Client;
    std::string Error;
    RConClient::tReply Reply;
    bFailed = bFailed || !Client.Connect("127.0.0.1", RConPort, Error) || !Client.SendAuth("bench") ||
              !Client.WaitForReply(Reply, kTimeoutMs) || Reply.m_Value != 1;
    std::vector<double> Times;
    for (int i = 0; i < kCommands && !bFailed; ++i)
    {
        const Clock::time_point Start = Clock::now();
        bFailed = !RoundTrip(Client);
        Times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Start).count());
    }
    if (bFailed || Times.empty())
        printf("FAILED %s\n", Error.c_str());
    else
    {
        std::sort(Times.begin(), Times.end());
        double Sum = 0;
        for (double Time : Times)
            Sum += Time;
        printf("remote console round trip over %zu commands: mean %.2f ms  median %.2f ms  p95 %.2f ms  max %.2f ms\n",
               Times.size(), Sum / Times.size(), Times[Times.size() / 2], Times[Times.size() * 95 / 100], Times.back());
    }
    Client.Close();
    if (Pid > 0)
    {
        kill(Pid, SIGINT);
        waitpid(Pid, nullptr, 0);
    }
    std::system(("rm -rf " + Folder).c_str());
    return bFailed ? 1 : 0;
}
