// Test helper: a blocking TCP connection to 127.0.0.1 from another loopback source address
// (127.0.0.2, 127.0.0.3, ...), so a test can play several client addresses on one machine.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The connected socket, or -1 when the connection could not be made.
inline int ConnectFromLoopback(const char* pszSource, uint16_t Port)
{
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Local = {};
    Local.sin_family = AF_INET;
    inet_pton(AF_INET, pszSource, &Local.sin_addr);
    sockaddr_in Remote = {};
    Remote.sin_family = AF_INET;
    Remote.sin_port = htons(Port);
    inet_pton(AF_INET, "127.0.0.1", &Remote.sin_addr);
    if (bind(Socket, reinterpret_cast<sockaddr*>(&Local), sizeof(Local)) != 0 ||
        connect(Socket, reinterpret_cast<sockaddr*>(&Remote), sizeof(Remote)) != 0)
    {
        close(Socket);
        return -1;
    }
    return Socket;
}
