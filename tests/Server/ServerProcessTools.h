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
#include <sys/socket.h>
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

// A loopback port that is free right now, for the given socket type.
inline uint16_t FindFreePort(int Type)
{
    const int Socket = socket(AF_INET, Type, 0);
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
    getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
    close(Socket);
    return ntohs(Address.sin_port);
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
