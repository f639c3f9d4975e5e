// CIPAddress: a socket address value (IPv4 or IPv6) as the system lays it out: family, port,
// address. A plain value; copy it freely, from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

class CIPAddress
{
public:
    // Family 2 (IPv4), port 0, address 0.0.0.0.
    CIPAddress();

    // address in network byte order, port in host order.
    static CIPAddress FromIPv4(uint32_t address, uint16_t port);
    // Parses dotted-quad IPv4 or textual IPv6; false (and the value unchanged) when it is neither.
    bool Parse(const char* text, uint16_t port);

    uint16_t GetFamily() const { return m_Address.generic.sa_family; }
    uint16_t GetPort() const; // host order
    // The IPv4 address in network order; 0 for IPv6.
    uint32_t GetIPv4() const;

    // Writes the address ("1.2.3.4", "[::1]" style only with the port: "[::1]:22000" or
    // "1.2.3.4:22000"), cut to fit the buffer and always terminated. False when the buffer is
    // empty or the family is neither IPv4 nor IPv6.
    bool ToString(char* buffer, size_t size, bool withPort) const;

private:
    union
    {
        sockaddr generic;
        sockaddr_in v4;
        sockaddr_in6 v6;
    } m_Address;
};
