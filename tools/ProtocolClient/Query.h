// A server-browser query from a plain UDP socket: one request datagram to the game port and one
// answer back. Blocking; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "tools/ProtocolClient/Wire.h"

namespace ProtoClient
{
// Sends the request and returns the first datagram that comes back within timeoutMs; false on a
// socket error, an unresolvable host or no answer (answer is then empty).
bool Query(const std::string& host, uint16_t port, const Bytes& request, Bytes& answer, int timeoutMs = 1000);
} // namespace ProtoClient
