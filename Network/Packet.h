// Packet: one game message being built for sending: the 8-byte header (PACKET_MAGIC and the
// 32-bit message id, little-endian) followed by the payload. The transport copies the bytes
// when sending, so packets are usually built on the stack, sent and dropped. One thread at a
// time; no lock.
#pragma once

#include <cstdint>

#include "Engine/UnlimitedStream.h"

// Bytes 02 34 52 54 on the wire.
constexpr uint32_t PACKET_MAGIC = 0x54523402;
constexpr size_t PACKET_HEADER_SIZE = 8;

class Packet : public Tarnwell3D::CUnlimitedStream
{
public:
    // An empty stream without a header, for raw datagrams that are not game messages.
    Packet() = default;
    // A game message: writes the header and leaves the stream positioned after it.
    explicit Packet(uint32_t id);
};
