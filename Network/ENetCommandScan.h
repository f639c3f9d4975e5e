// Reads an ENet datagram the way ENet's own parser will, without changing it: the header (peer id,
// session, flags) and, command by command, every message a send command starts or continues, with
// its channel and the length of the whole message (a fragment names the message's total length).
// Lets the peer guard judge a datagram before ENet gathers anything for it. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct tENetHeader
{
    uint16_t m_PeerId = 0;   // without the flag and session bits
    uint8_t m_SessionId = 0; // the session bits
    bool m_bCompressed = false;
    size_t m_Size = 0; // bytes before the first command (the checksum included when there is one)
};

struct tENetMessage
{
    uint8_t m_Channel;
    size_t m_Length;
};

// False when the datagram is too short for ENet's header (ENet drops it too).
bool ReadENetHeader(const uint8_t* pData, size_t Length, bool bChecksum, tENetHeader& Header);

// Calls Visit for each send command among the commands (a datagram after its header, decompressed),
// in order, until Visit returns false. A command that is unknown or cut short ends the walk, as it
// ends ENet's. Returns false when Visit stopped the walk.
bool VisitENetMessages(const uint8_t* pCommands, size_t Length, const std::function<bool(const tENetMessage&)>& Visit);
