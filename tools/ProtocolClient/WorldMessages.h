// The protocol test client's world, network-event and client-entity messages: decoders of the
// clock, weather, timer, bridge and minute-duration messages, the network event both ways, and
// the encoders of a client's own vehicle or ped with the decoder of the server's answer. Written
// from the protocol's tables, independently of the server. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ProtocolClient/Messages.h"

namespace ProtoClient
{
enum eWorldMessage : uint32_t
{
    MSG_NETWORK_EVENT = 10,
    MSG_WORLD_CLOCK = 103,
    MSG_WORLD_WEATHER = 104,
    MSG_WORLD_TIMER = 109,
    MSG_WORLD_SSV_BRIDGE = 110,
    MSG_LOCAL_VEHICLE = 111,
    MSG_LOCAL_RESULT = 112,
    MSG_LOCAL_PED = 116,
    MSG_WORLD_MINUTE_DURATION = 130,
};

struct tWorldClock
{
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint16_t fraction = 0; // thousandths of the minute
};

struct tNetworkEvent
{
    std::string name;
    std::vector<tValue> values;
};

struct tLocalResult
{
    int32_t type = 0;
    int32_t reference = 0;
    uint64_t token = 0;
    int32_t id = -1;
};

bool DecodeWorldClock(const Bytes& payload, tWorldClock& out);
bool DecodeWorldWeather(const Bytes& payload, bool& forced, uint8_t& weather);
// The timer and the bridge: one uint64.
bool DecodeWorldU64(const Bytes& payload, uint64_t& value);
bool DecodeMinuteDuration(const Bytes& payload, uint32_t& milliseconds);

// The value's tag and payload; false for a kind the wire cannot carry or a container too large.
bool WriteValue(CWireWriter& writer, const tValue& value);
tValue IntegerValue(int32_t value);
tValue StringValue(const std::string& text);
tValue ElementValue(int32_t id);
Bytes EncodeNetworkEvent(const tNetworkEvent& event);
bool DecodeNetworkEvent(const Bytes& payload, tNetworkEvent& out);

// A client's own element: the reference and token it chose, then the element's create and sync
// records exactly as given.
Bytes EncodeLocalEntity(uint32_t id, int32_t reference, uint64_t token, const Bytes& records);
bool DecodeLocalResult(const Bytes& payload, tLocalResult& out);

// One line for a world, network-event or client-entity message; empty for any other id.
std::string DescribeWorldMessage(uint32_t id, const Bytes& payload);
} // namespace ProtoClient
