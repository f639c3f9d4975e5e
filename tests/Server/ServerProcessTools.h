// Plain helpers for running the built brindle-server as a separate process over loopback, shared
// by the end-to-end tests (through ServerProcess.h) and the admission load program: a free port,
// reading back a file the server wrote, starting the program in its folder and waiting on its
// console. No test framework here; call them from one thread per server process.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The whole file, or an empty text when it cannot be read.
inline std::string ReadFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

namespace ServerProcessDetail
{
// True when a loopback socket of the type can bind the port right now.
inline bool CanBind(uint16_t Port, int Type)
{
    const int Socket = socket(AF_INET, Type, 0);
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(Port);
    const bool bBound = bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0;
    close(Socket);
    return bBound;
}

// The lowest port the kernel hands out for sockets bound to port 0.
inline uint16_t FirstEphemeralPort()
{
    unsigned First = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> First;
    return static_cast<uint16_t>(First > 20000 ? First : 32768);
}
} // namespace ServerProcessDetail

// A loopback port, free for both UDP and TCP, that nothing else will take before the server binds
// it: it lies below the kernel's ephemeral range (so no client socket is given it), and a lock file
// held until this process exits keeps every other test process from choosing it too. A port is
// never given twice in one process.
inline uint16_t FindFreePort()
{
    using namespace ServerProcessDetail;
    constexpr unsigned kRange = 10000;
    static const uint16_t First = FirstEphemeralPort() - kRange;
    static unsigned Next = static_cast<unsigned>(getpid()) * 7919u % kRange;
    mkdir("/tmp/brindle-test-ports", 0777);
    for (unsigned Tried = 0; Tried < kRange; ++Tried)
    {
        const uint16_t Port = static_cast<uint16_t>(First + Next++ % kRange);
        const std::string LockPath = "/tmp/brindle-test-ports/" + std::to_string(Port);
        const int Lock = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (Lock < 0)
            continue;
        if (flock(Lock, LOCK_EX | LOCK_NB) == 0 && CanBind(Port, SOCK_DGRAM) && CanBind(Port, SOCK_STREAM))
            return Port; // the lock stays held: the descriptor is deliberately left open
        close(Lock);
    }
    return 0;
}

// utime + stime, in seconds, read from the /proc stat file of a process or of one of its threads;
// 0 when the file cannot be read.
inline double CpuSecondsFromStat(const std::string& StatPath)
{
    const std::string Stat = ReadFile(StatPath);
    const size_t NameEnd = Stat.rfind(')'); // the command name may hold blanks
    if (NameEnd == std::string::npos)
        return 0;
    std::istringstream Fields(Stat.substr(NameEnd + 2));
    std::string Field;
    unsigned long long Ticks = 0;
    for (int Number = 3; Number <= 15 && Fields >> Field; ++Number)
        if (Number == 14 || Number == 15)
            Ticks += std::stoull(Field);
    return double(Ticks) / double(sysconf(_SC_CLK_TCK));
}

// Forks and runs "./brindle-server" with the arguments inside the folder, its output going to
// console.txt there and its standard input closed (bCloseInput), read from Input (when not -1) or
// /dev/null. The child's pid, or -1 when fork failed; a child that cannot start exits with 127.
inline pid_t StartServerIn(const std::string& Folder, const std::vector<const char*>& Arguments, bool bCloseInput,
                           int Input = -1)
{
    const pid_t Pid = fork();
    if (Pid != 0)
        return Pid;
    if (chdir(Folder.c_str()) != 0)
        _exit(127);
    const int Output = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(Output, STDOUT_FILENO);
    dup2(Output, STDERR_FILENO);
    if (bCloseInput)
        close(STDIN_FILENO);
    else if (Input >= 0)
        dup2(Input, STDIN_FILENO);
    else
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    std::vector<char*> Argv = {const_cast<char*>("./brindle-server")};
    for (const char* pszArgument : Arguments)
        Argv.push_back(const_cast<char*>(pszArgument));
    Argv.push_back(nullptr);
    execv("./brindle-server", Argv.data());
    _exit(127);
}

// True once the file holds the text; false when it still does not after the timeout.
inline bool WaitForFileText(const std::string& Path, const std::string& Text, std::chrono::milliseconds Timeout)
{
    for (auto End = std::chrono::steady_clock::now() + Timeout; std::chrono::steady_clock::now() < End;)
    {
        if (ReadFile(Path).find(Text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ReadFile(Path).find(Text) != std::string::npos;
}
