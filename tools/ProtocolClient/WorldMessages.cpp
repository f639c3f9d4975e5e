// Decoding world, network-event and client-entity messages, and encoding a client's own entities.
#include "tools/ProtocolClient/WorldMessages.h"

#include <cinttypes>
#include <cstdio>

namespace ProtoClient
{
namespace
{
// Arrays carry their count in a single U8, so WriteValue refuses any array with more than 255
// items.
constexpr size_t kMaxArrayValues = 255; // the count is one byte

} // namespace

bool DecodeWorldClock(const Bytes& payload, tWorldClock& out)
{
    CWireReader reader(payload);
    // The clock is 4 bytes: hour, minute, then a little-endian U16. Trailing bytes are ignored
    // because AtEnd is never checked.
    return reader.U8(out.hour) && reader.U8(out.minute) && reader.U16(out.fraction);
}

bool DecodeWorldWeather(const Bytes& payload, bool& forced, uint8_t& weather)
{
    CWireReader reader(payload);
    uint8_t flag;
    if (!reader.U8(flag) || !reader.U8(weather))
        return false;
    // Any nonzero flag byte counts as forced, not just 1.
    forced = flag != 0;
    return true;
}

bool DecodeWorldU64(const Bytes& payload, uint64_t& value)
{
    CWireReader reader(payload);
    return reader.U64(value);
}

bool DecodeMinuteDuration(const Bytes& payload, uint32_t& milliseconds)
{
    CWireReader reader(payload);
    return reader.U32(milliseconds);
}

bool WriteValue(CWireWriter& writer, const tValue& value)
{
    // The tag goes out before the switch, so when WriteValue returns false the writer already
    // holds a partial value and should be thrown away.
    writer.U8(value.tag);
    switch (value.tag)
    {
    // Tags 0 and 12 are the tag byte alone.
    case 0:
    case 12:
        return true;
    case 1:
        // A boolean is one byte, and any nonzero integer becomes 1.
        writer.U8(value.integer != 0 ? 1 : 0);
        return true;
    case 2:
    case 21:
        writer.String(value.text);
        return true;
    case 4:
    case 6:
        // Tags 4 and 6 both send integer truncated to int32; IntegerValue builds tag 4 and
        // ElementValue builds tag 6.
        writer.I32(static_cast<int32_t>(value.integer));
        return true;
    case 5:
        writer.F32(static_cast<float>(value.number));
        return true;
    case 15:
        writer.U64(static_cast<uint64_t>(value.integer));
        return true;
    case 16:
        writer.F64(value.number);
        return true;
    case 17:
        // For 256 items this returns false, but only after the tag 17 has been written.
        if (value.items.size() > kMaxArrayValues)
            return false;
        writer.U8(static_cast<uint8_t>(value.items.size()));
        for (const tValue& item : value.items)
            if (!WriteValue(writer, item))
                return false;
        return true;
    case 18:
        // A map's count uses the 7-bit length, unlike the array's single count byte.
        writer.Length(static_cast<uint32_t>(value.entries.size()));
        for (const auto& entry : value.entries)
        {
            // An entry is the tag, the key, then the payload: the tag goes first on its own.
            CWireWriter item;
            if (!WriteValue(item, entry.second))
                return false;
            const Bytes& bytes = item.GetBytes();
            // bytes[0] always exists here because WriteValue writes the tag before anything else.
            writer.U8(bytes[0]);
            writer.String(entry.first);
            writer.Raw(bytes.data() + 1, bytes.size() - 1);
        }
        return true;
    default:
        return false; // vectors and the matrix are not needed by the tests that use this
    }
}

tValue IntegerValue(int32_t number)
{
    tValue value;
    value.tag = 4;
    value.integer = number;
    return value;
}

tValue StringValue(const std::string& text)
{
    tValue value;
    value.tag = 2;
    value.text = text;
    return value;
}

tValue ElementValue(int32_t id)
{
    tValue value;
    value.tag = 6;
    value.integer = id;
    return value;
}

Bytes EncodeNetworkEvent(const tNetworkEvent& event)
{
    CWireWriter writer;
    writer.String(event.name);
    tValue array;
    array.tag = 17;
    array.items = event.values;
    CWireWriter values;
    WriteValue(values, array);
    // WriteValue emits 17, the count byte and the items; dropping the first byte leaves the count
    // and items, the layout DecodeNetworkEvent reads after the name.
    writer.Raw(values.GetBytes().data() + 1, values.GetBytes().size() - 1); // the array without its tag
    return Frame(MSG_NETWORK_EVENT, writer.Take());
}

bool DecodeNetworkEvent(const Bytes& payload, tNetworkEvent& out)
{
    CWireReader reader(payload);
    uint8_t count;
    if (!reader.String(out.name) || !reader.U8(count))
        return false;
    // The count is one byte, so at most 255 values are allocated. If one fails to read, the
    // earlier values stay filled in out.
    out.values.assign(count, tValue());
    for (tValue& value : out.values)
        if (!ReadValue(reader, value))
            return false;
    return true;
}

Bytes EncodeLocalEntity(uint32_t id, int32_t reference, uint64_t token, const Bytes& records)
{
    CWireWriter writer;
    writer.I32(reference);
    writer.U64(token);
    // The records are copied unchanged after the 4-byte reference and the 8-byte token.
    writer.Raw(records.data(), records.size());
    return Frame(id, writer.Take());
}

bool DecodeLocalResult(const Bytes& payload, tLocalResult& out)
{
    CWireReader reader(payload);
    // The answer is 20 bytes: type, reference, token and id, in that order. On a short payload the
    // fields read so far are kept.
    return reader.I32(out.type) && reader.I32(out.reference) && reader.U64(out.token) && reader.I32(out.id);
}

std::string DescribeWorldMessage(uint32_t id, const Bytes& payload)
{
    switch (id)
    {
    case MSG_WORLD_CLOCK:
    {
        tWorldClock clock;
        if (DecodeWorldClock(payload, clock))
            return FormatText("WORLD_CLOCK %02u:%02u fraction=%u", clock.hour, clock.minute, clock.fraction);
        break;
    }
    case MSG_WORLD_WEATHER:
    {
        bool forced;
        uint8_t weather;
        if (DecodeWorldWeather(payload, forced, weather))
            return FormatText("WORLD_WEATHER weather=%u forced=%d", weather, forced ? 1 : 0);
        break;
    }
    case MSG_WORLD_TIMER:
    case MSG_WORLD_SSV_BRIDGE:
    {
        uint64_t value;
        if (DecodeWorldU64(payload, value))
            return FormatText("%s %" PRIu64, id == MSG_WORLD_TIMER ? "WORLD_TIMER" : "WORLD_SSV_BRIDGE", value);
        break;
    }
    case MSG_WORLD_MINUTE_DURATION:
    {
        uint32_t milliseconds;
        if (DecodeMinuteDuration(payload, milliseconds))
            return FormatText("WORLD_MINUTE_DURATION %ums", milliseconds);
        break;
    }
    case MSG_NETWORK_EVENT:
    {
        tNetworkEvent event;
        if (DecodeNetworkEvent(payload, event))
        {
            std::string line = "NETWORK_EVENT " + event.name;
            for (const tValue& value : event.values)
                line += " " + DescribeValue(value);
            return line;
        }
        break;
    }
    case MSG_LOCAL_RESULT:
    {
        tLocalResult result;
        if (DecodeLocalResult(payload, result))
            return FormatText("LOCAL_RESULT type=%d reference=%d token=%" PRIu64 " id=%d", result.type,
                              result.reference, result.token, result.id);
        break;
    }
    // Ids outside this set give an empty string, while a known id whose payload fails to decode
    // breaks out to the MALFORMED line.
    default:
        return "";
    }
    // This is reached only through a case's break after its decoder returned false.
    return FormatText("MALFORMED id=%u bytes=%zu", id, payload.size());
}
} // namespace ProtoClient
