// Socket address values: parsing, text form and comparison.
#include "Network/IPAddress.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

CIPAddress::CIPAddress()
{
    memset(&m_Address, 0, sizeof(m_Address));
    m_Address.v4.sin_family = AF_INET;
}

// The address is stored as given, without byte swapping; only the port is converted to network
// order.
CIPAddress CIPAddress::FromIPv4(uint32_t address, uint16_t port)
{
    CIPAddress result;
    result.m_Address.v4.sin_port = htons(port);
    result.m_Address.v4.sin_addr.s_addr = address;
    return result;
}

// The result is built in a temporary, so a failed parse leaves *this unchanged.
bool CIPAddress::Parse(const char* text, uint16_t port)
{
    if (!text)
        return false;
    CIPAddress parsed;
    if (inet_pton(AF_INET, text, &parsed.m_Address.v4.sin_addr) == 1)
        parsed.m_Address.v4.sin_port = htons(port);
    else
    {
        // The failed attempt may have written into fields that overlap the IPv6 layout, so the
        // union is cleared again.
        memset(&parsed.m_Address, 0, sizeof(parsed.m_Address));
        if (inet_pton(AF_INET6, text, &parsed.m_Address.v6.sin6_addr) != 1)
            return false;
        parsed.m_Address.v6.sin6_family = AF_INET6;
        parsed.m_Address.v6.sin6_port = htons(port);
    }
    *this = parsed;
    return true;
}

uint16_t CIPAddress::GetPort() const
{
    // Both ports are held in network order; ntohs returns host order, so 22000 reads back as
    // 22000.
    return ntohs(GetFamily() == AF_INET6 ? m_Address.v6.sin6_port : m_Address.v4.sin_port);
}

uint32_t CIPAddress::GetIPv4() const
{
    return GetFamily() == AF_INET ? m_Address.v4.sin_addr.s_addr : 0;
}

bool CIPAddress::ToString(char* buffer, size_t size, bool withPort) const
{
    if (!buffer || size == 0)
        return false;
    char text[INET6_ADDRSTRLEN];
    const bool v6 = GetFamily() == AF_INET6;
    // Any family other than the two supported gives an empty string and false.
    if (!v6 && GetFamily() != AF_INET)
    {
        buffer[0] = '\0';
        return false;
    }
    const void* raw =
        v6 ? static_cast<const void*>(&m_Address.v6.sin6_addr) : static_cast<const void*>(&m_Address.v4.sin_addr);
    if (!inet_ntop(GetFamily(), raw, text, sizeof(text)))
    {
        buffer[0] = '\0';
        return false;
    }
    // snprintf cuts the text to size and terminates it, and size is known to be nonzero here.
    if (!withPort)
        snprintf(buffer, size, "%s", text);
    else if (v6)
        snprintf(buffer, size, "[%s]:%u", text, GetPort());
    else
        snprintf(buffer, size, "%s:%u", text, GetPort());
    return true;
}
