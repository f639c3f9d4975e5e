// One server-browser query over a plain UDP socket.
#include "tools/ProtocolClient/Query.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ProtoClient
{
bool Query(const std::string& host, uint16_t port, const Bytes& request, Bytes& answer, int timeoutMs)
{
    answer.clear();
    addrinfo hints{};
    // The AF_INET hint keeps the resolved address in the same family as the socket made below, and
    // only the first result is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    bool ok = fd >= 0 && sendto(fd, request.data(), request.size(), 0, found->ai_addr, found->ai_addrlen) ==
                             static_cast<ssize_t>(request.size());
    freeaddrinfo(found);
    if (ok)
    {
        pollfd wait{fd, POLLIN, 0};
        // poll returns 1 when the socket is readable, 0 on time-out and -1 on error, so only 1
        // goes on to recv and a time-out leaves answer empty.
        ok = poll(&wait, 1, timeoutMs) == 1;
    }
    if (ok)
    {
        // 65536 bytes is enough for any UDP datagram, so one recv takes the whole answer.
        uint8_t buffer[65536];
        const ssize_t length = recv(fd, buffer, sizeof(buffer), 0);
        ok = length >= 0;
        if (ok)
            answer.assign(buffer, buffer + length);
    }
    if (fd >= 0)
        close(fd);
    return ok;
}
} // namespace ProtoClient
