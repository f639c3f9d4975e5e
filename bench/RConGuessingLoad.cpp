// Chat round trip while the remote console is guessed at: starts brindle-server in a temporary
// folder with the remote console on (loopback only), joins one game client and times 200 chat
// lines from sending to their echo, first on a quiet server, then while eight remote-console
// connections send wrong passwords as fast as they are answered. Password checks are slow on
// purpose (bcrypt); where they run decides whether the game's pass waits for them. With -join the
// server has a game password and the eight guessers join the game with wrong ones instead.
// Usage: rcon-guessing [-join] [path to brindle-server]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/Server/ServerProcessTools.h"
#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/RConClient/RConClient.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kLines = 200;
constexpr int kGuessers = 8;
constexpr uint32_t kChatId = 6;

// Times each chat line until its echo; empty when one never came back.
std::vector<double> TimeChat(ProtoClient::CProtocolClient& Client)
{
    std::vector<double> Times;
    for (int Line = 0; Line < kLines; ++Line)
    {
        const Clock::time_point Start = Clock::now();
        ProtoClient::tMessage Echo;
        if (!Client.SendChat("ping") || !Client.WaitFor(kChatId, &Echo, 5000))
            return {};
        Times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    return Times;
}

void Print(const char* pszPhase, const std::vector<double>& Times)
{
    if (Times.empty())
    {
        printf("%-28s FAILED (a chat line got no echo within 5 s)\n", pszPhase);
        return;
    }
    printf("%-28s median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", pszPhase, Times[Times.size() / 2],
           Times[Times.size() * 99 / 100], Times.back());
}

// One guessing operator: wrong passwords as fast as answers come, reconnecting when closed.
void Guess(uint16_t Port, const std::atomic<bool>& bStop, std::atomic<long>& Answers)
{
    RConClient::CRConClient Client;
    std::string Error;
    bool bOpen = false;
    while (!bStop)
    {
        if (!bOpen && !(bOpen = Client.Connect("127.0.0.1", Port, Error)))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        RConClient::tReply Reply;
        if (Client.SendAuth("guess") && Client.WaitForReply(Reply, 2000))
            ++Answers;
        else
            bOpen = false;
    }
}
// One guessing player: joins with a wrong password, is refused, joins again.
void GuessJoin(uint16_t Port, const std::atomic<bool>& bStop, std::atomic<long>& Answers)
{
    ProtoClient::tConnectOptions Options;
    Options.port = Port;
    Options.nickname = "guesser";
    Options.game = 1;
    Options.password = "guess";
    while (!bStop)
    {
        ProtoClient::CProtocolClient Client;
        if (Client.Connect(Options) && Client.WaitForDisconnect(2000))
            ++Answers;
    }
}
} // namespace

int main(int argc, char** argv)
{
    const bool bJoin = argc > 1 && std::string(argv[1]) == "-join";
    const int Rest = bJoin ? 2 : 1;
    const std::string Binary = argc > Rest ? argv[Rest] : BRINDLE_BINARY_DIR "/Server/brindle-server";
    char szFolder[] = "/tmp/brindle-guessXXXXXX";
    if (mkdtemp(szFolder) == nullptr)
        return 1;
    const std::string Folder = szFolder;
    const uint16_t GamePort = FindFreePort();
    const uint16_t RConPort = FindFreePort();
    std::ofstream(Folder + "/server.xml")
        << "<server><bindip>127.0.0.1</bindip><port>" << GamePort
        << "</port><httpserver>false</httpserver><rcon>true</rcon><rconport>" << RConPort
        << "</rconport><rconpassword>bench</rconpassword><chatrate>0</chatrate>"
        << (bJoin ? "<password>bench</password>" : "") << "</server>";
    pid_t Pid = -1;
    if (std::system(("cp '" + Binary + "' " + Folder + "/").c_str()) == 0)
        Pid = StartServerIn(Folder, {"-noinput"}, false);
    bool bFailed = Pid < 0 || !WaitForFileText(Folder + "/console.txt", "Resources loaded", std::chrono::seconds(10));

    ProtoClient::CProtocolClient Player;
    ProtoClient::tConnectOptions Options;
    Options.port = GamePort;
    Options.nickname = "pinger";
    Options.game = 1;
    Options.password = "bench";
    bFailed = bFailed || !Player.Connect(Options) || !Player.Admit() || !Player.Join();
    if (!bFailed)
    {
        Print("quiet server:", TimeChat(Player));
        std::atomic<bool> bStop{false};
        std::atomic<long> Answers{0};
        std::vector<std::thread> Guessers;
        for (int Guesser = 0; Guesser < kGuessers; ++Guesser)
        {
            if (bJoin)
                Guessers.emplace_back(GuessJoin, GamePort, std::cref(bStop), std::ref(Answers));
            else
                Guessers.emplace_back(Guess, RConPort, std::cref(bStop), std::ref(Answers));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Clock::time_point Start = Clock::now();
        const long AnswersBefore = Answers;
        Print("during password guessing:", TimeChat(Player));
        const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
        printf("%-28s %.1f refused %s a second from %d connections\n", "", (Answers - AnswersBefore) / Seconds,
               bJoin ? "joins" : "logins", kGuessers);
        bStop = true;
        for (std::thread& Guesser : Guessers)
            Guesser.join();
    }
    else
        printf("FAILED to start the server or join it\n");
    if (Pid > 0)
    {
        kill(Pid, SIGINT);
        waitpid(Pid, nullptr, 0);
    }
    std::system(("rm -rf " + Folder).c_str());
    return bFailed ? 1 : 0;
}
