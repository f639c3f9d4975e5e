// Decoding what the server sends about elements, and encoding a player's sync record.
#include "tools/ProtocolClient/ElementMessages.h"

namespace ProtoClient
{
namespace
{
// Type and id, both int32; a record's uint16 size includes these bytes as well as its body.
constexpr size_t kIdentifierSize = 8;

// uint16 count 1 and the element id that every single-element message starts with.
bool ReadElementHeader(CWireReader& reader, int32_t& id)
{
    uint16_t count;
    return reader.U16(count) && count == 1 && reader.I32(id);
}
} // namespace

bool DecodeRecords(const Bytes& payload, std::vector<tElementRecord>& records)
{
    CWireReader reader(payload);
    uint16_t count;
    if (!reader.U16(count))
        return false;
    records.clear();
    for (uint16_t i = 0; i < count; ++i)
    {
        uint16_t size;
        tElementRecord record;
        std::string body;
        // The size covers the identifier, so anything below 8 is rejected and the body is size
        // minus 8: a size of 20 yields a 12-byte body. Any short read fails the whole payload.
        if (!reader.U16(size) || size < kIdentifierSize || !reader.I32(record.type) || !reader.I32(record.id) ||
            !reader.Raw(size - kIdentifierSize, body))
            return false;
        record.body.assign(body.begin(), body.end());
        records.push_back(std::move(record));
    }
    // Bytes left over after the last counted record make the payload invalid.
    return reader.AtEnd();
}

// Reuses DecodeRecords for the framing, then reads each record's body as syncer, parent,
// dimension, name and a counted list of name-value data entries.
bool DecodeElementCreate(const Bytes& payload, std::vector<tElementCreate>& elements)
{
    std::vector<tElementRecord> records;
    if (!DecodeRecords(payload, records))
        return false;
    elements.clear();
    for (const tElementRecord& record : records)
    {
        tElementCreate element;
        element.type = record.type;
        element.id = record.id;
        CWireReader reader(record.body);
        uint16_t entries;
        if (!reader.I32(element.syncer) || !reader.I32(element.parent) || !reader.I32(element.dimension) ||
            !reader.String(element.name) || !reader.U16(entries))
            return false;
        for (uint16_t i = 0; i < entries; ++i)
        {
            std::pair<std::string, tValue> entry;
            if (!reader.String(entry.first) || !ReadValue(reader, entry.second))
                return false;
            element.data.push_back(std::move(entry));
        }
        std::string rest;
        // Whatever follows the data entries is kept unparsed in rest, so a create record is never
        // rejected for having extra bytes.
        reader.Raw(reader.Remaining(), rest);
        element.rest.assign(rest.begin(), rest.end());
        elements.push_back(std::move(element));
    }
    return true;
}

bool DecodeElementDelete(const Bytes& payload, std::vector<int32_t>& ids)
{
    CWireReader reader(payload);
    uint16_t count;
    if (!reader.U16(count))
        return false;
    ids.resize(count); // at most 65535, and every id must be there
    for (int32_t& id : ids)
        if (!reader.I32(id))
            return false;
    return reader.AtEnd();
}

bool DecodeElementValue(const Bytes& payload, int32_t& id, int32_t& value)
{
    CWireReader reader(payload);
    // The header accepts exactly one element, so a message carrying several is rejected rather
    // than partly read.
    return ReadElementHeader(reader, id) && reader.I32(value) && reader.AtEnd();
}

bool DecodeElementName(const Bytes& payload, int32_t& id, std::string& name)
{
    CWireReader reader(payload);
    return ReadElementHeader(reader, id) && reader.String(name) && reader.AtEnd();
}

bool DecodeElementData(const Bytes& payload, int32_t& id, std::string& key, tValue& value)
{
    CWireReader reader(payload);
    uint16_t entries;
    // Only a single data entry per message is accepted, just as with the element count.
    return ReadElementHeader(reader, id) && reader.U16(entries) && entries == 1 && reader.String(key) &&
           ReadValue(reader, value) && reader.AtEnd();
}

// Fields are written in a fixed order, with no lengths or tags, so each field's offset depends on
// every field written before it.
Bytes EncodePlayerSyncBody(const tPlayerSync& sync)
{
    CWireWriter writer;
    writer.I32(-1); // relayed id
    for (float value : sync.position)
        writer.F32(value);
    for (float value : sync.relayed)
        writer.F32(value);
    for (float value : sync.velocity)
        writer.F32(value);
    writer.F32(sync.heading);
    writer.F32(sync.heading);
    writer.F32(sync.health);
    writer.U8(0);   // vehicle state: on foot
    writer.I32(-1); // no vehicle
    writer.U8(0);   // seat
    writer.U16(sync.weapon);
    writer.U16(sync.ammunition);
    writer.U16(0); // clip
    writer.U8(0);  // weapon state
    writer.F32(sync.armour);
    writer.U8(0); // ped flag
    writer.U8(0); // no blob
    writer.U16(0);
    writer.Raw(std::string(48, '\0').data(), 48);
    writer.F32(0);
    writer.U8(1);
    writer.U16(4);
    return writer.Take();
}

Bytes EncodeSync(const std::vector<tElementRecord>& records)
{
    CWireWriter writer;
    writer.U16(static_cast<uint16_t>(records.size()));
    for (const tElementRecord& record : records)
    {
        // The size counts the 8 identifier bytes plus the body, matching what DecodeRecords
        // subtracts: a 100-byte body is sent with size 108.
        writer.U16(static_cast<uint16_t>(kIdentifierSize + record.body.size()));
        writer.I32(record.type);
        writer.I32(record.id);
        writer.Raw(record.body.data(), record.body.size());
    }
    // Frame wraps the counted records under MSG_SYNC.
    return Frame(MSG_SYNC, writer.GetBytes());
}
} // namespace ProtoClient
