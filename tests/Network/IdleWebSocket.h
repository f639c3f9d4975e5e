// Test helpers: peers of a WebSocket listener that do not play along. One completes the upgrade
// handshake and then says nothing (it never answers a close frame either); the other watches for
// the server to hang up.
#pragma once

#include <chrono>
#include <cstdint>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/Network/LoopbackConnect.h"

constexpr char kWebSocketUpgrade[] =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A WebSocket connection from a loopback source address that completes its handshake and then
// says nothing; -1 when the server refused it or did not answer within WaitMs.
inline int OpenIdleWebSocket(const char* pszSource, uint16_t Port, int WaitMs = 5000)
{
    const int Socket = ConnectFromLoopback(pszSource, Port);
    if (Socket < 0)
        return -1;
    char Answer[512] = {};
    pollfd Wait = {Socket, POLLIN, 0};
    if (send(Socket, kWebSocketUpgrade, sizeof(kWebSocketUpgrade) - 1, MSG_NOSIGNAL) <= 0 ||
        poll(&Wait, 1, WaitMs) != 1 || recv(Socket, Answer, sizeof(Answer) - 1, 0) <= 0 ||
        std::string(Answer).find(" 101 ") == std::string::npos)
    {
        close(Socket);
        return -1;
    }
    return Socket;
}

// Whether the server closes the connection within the time (end of stream, possibly after a
// close frame or an error answer). What arrives before is read and dropped.
inline bool ClosedWithin(int Socket, int TimeoutMs)
{
    char Buffer[256];
    for (auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
         std::chrono::steady_clock::now() < End;)
    {
        pollfd Wait = {Socket, POLLIN, 0};
        if (poll(&Wait, 1, 100) == 1 && recv(Socket, Buffer, sizeof(Buffer), 0) <= 0)
            return true;
    }
    return false;
}
