// The protocol client's message frame, values, admission messages and their descriptions.
#include "tools/ProtocolClient/Messages.h"

#include <cstdarg>
#include <cstdio>

namespace ProtoClient
{
// Formats into a 1,024-byte stack buffer; vsnprintf cuts longer output to 1,023 bytes plus the
// terminator, so long descriptions come back shortened rather than failing.
std::string FormatText(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

namespace
{
// Deepest container level ReadValueAt accepts: the top-level value is depth 0 and each array or
// map item is one deeper, so items at depth 32 are read and anything at depth 33 makes the whole
// read fail.
constexpr int kMaxDepth = 32;

// Sizes the vector first and fills it in place; on a short read it returns false with the floats
// read so far left in out.
bool ReadFloats(CWireReader& reader, size_t count, std::vector<float>& out)
{
    out.resize(count); // fixed small counts, never from the wire
    for (float& value : out)
        if (!reader.F32(value))
            return false;
    return true;
}

bool ReadValueAt(CWireReader& reader, uint8_t tag, tValue& value, int depth);

bool ReadPayload(CWireReader& reader, tValue& value, int depth)
{
    // Chooses the payload layout from the tag ReadValueAt already stored; the tag is never read
    // here.
    switch (value.tag)
    {
    case 0:  // null
    case 12: // undefined
    case 19: // function: nothing is written
        return true;
    case 1:
    {
        uint8_t byte;
        if (!reader.U8(byte))
            return false;
        // Any nonzero byte becomes 1, so DescribeValue only ever sees 0 or 1 for a boolean.
        value.integer = byte != 0;
        return true;
    }
    case 2:  // string
    case 21: // bytes
        return reader.String(value.text);
    case 4: // integer
    case 6: // element id
    {
        int32_t number;
        if (!reader.I32(number))
            return false;
        value.integer = number;
        return true;
    }
    case 5:
    {
        float number;
        if (!reader.F32(number))
            return false;
        value.number = number;
        return true;
    }
    case 8:
        // Two, three and sixteen single floats for the two vector kinds and the matrix;
        // DescribeValue prints these through its default branch.
        return ReadFloats(reader, 2, value.floats);
    case 9:
        return ReadFloats(reader, 3, value.floats);
    case 11:
        return ReadFloats(reader, 16, value.floats);
    case 15:
    {
        uint64_t number;
        if (!reader.U64(number))
            return false;
        // The unsigned 64-bit value is kept bit for bit in the signed field, so values above
        // INT64_MAX print as negative numbers.
        value.integer = static_cast<int64_t>(number);
        return true;
    }
    case 16:
        return reader.F64(value.number);
    case 17:
    {
        // An array's count is a single byte, so an array holds at most 255 items.
        uint8_t count;
        if (!reader.U8(count))
            return false;
        for (unsigned i = 0; i < count; ++i)
        {
            uint8_t tag;
            tValue item;
            // Each item carries its own tag and is read one level deeper, which is what lets
            // kMaxDepth stop deep nesting.
            if (!reader.U8(tag) || !ReadValueAt(reader, tag, item, depth + 1))
                return false;
            value.items.push_back(std::move(item));
        }
        return true;
    }
    case 18:
    {
        uint32_t count;
        if (!reader.Length(count))
            return false;
        for (uint32_t i = 0; i < count; ++i) // each entry takes at least two bytes, so a false count ends soon
        {
            uint8_t tag;
            std::string key;
            tValue item;
            // In a map value the tag comes before the key; ReadDataMap reads the key first.
            if (!reader.U8(tag) || !reader.String(key) || !ReadValueAt(reader, tag, item, depth + 1))
                return false;
            value.entries.emplace_back(std::move(key), std::move(item));
        }
        return true;
    }
    default: // 3, 7, 10, 13, 14, 20 and unknown tags cannot travel
        return false;
    }
}

bool ReadValueAt(CWireReader& reader, uint8_t tag, tValue& value, int depth)
{
    // Tested before the payload is read, so a value too deep fails without consuming anything of
    // its own.
    if (depth > kMaxDepth)
        return false;
    value.tag = tag;
    return ReadPayload(reader, value, depth);
}

// Reads a 16-bit count of key/tag/value triples and appends them to data without clearing it; each
// value starts at depth 0.
bool ReadDataMap(CWireReader& reader, std::vector<std::pair<std::string, tValue>>& data)
{
    uint16_t count;
    if (!reader.U16(count))
        return false;
    for (unsigned i = 0; i < count; ++i)
    {
        std::string key;
        uint8_t tag;
        tValue value;
        if (!reader.String(key) || !reader.U8(tag) || !ReadValueAt(reader, tag, value, 0))
            return false;
        data.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

// Field order on the wire: flags byte, game byte, 32-bit player, name, then the data map. Bit 0 of
// flags marks an administrator and bit 1 the console; other bits are ignored.
bool ReadMachineRecord(CWireReader& reader, tMachineRecord& record)
{
    uint8_t flags;
    if (!reader.U8(flags) || !reader.U8(record.game) || !reader.I32(record.player) || !reader.String(record.name))
        return false;
    record.administrator = (flags & 1) != 0;
    record.console = (flags & 2) != 0;
    return ReadDataMap(reader, record.data);
}

// Messages about clients start with an entry count that is always 1.
bool ReadSingleEntry(CWireReader& reader)
{
    // Fails both when the count cannot be read and when it is anything other than 1.
    uint16_t count;
    return reader.U16(count) && count == 1;
}

std::string DescribeRecord(const tMachineRecord& record)
{
    // For example index 3, name bob, game 0, player -1, administrator only gives "[3 bob game=0
    // player=-1 admin", and the data entries and the closing bracket follow.
    std::string text =
        FormatText("[%u %s game=%u player=%d%s%s", record.index, record.name.c_str(), record.game, record.player,
                   record.administrator ? " admin" : "", record.console ? " console" : "");
    for (const auto& entry : record.data)
        text += " " + entry.first + "=" + DescribeValue(entry.second);
    return text + "]";
}
} // namespace

// Reads the tag byte and then the payload, with the nesting depth starting at 0.
bool ReadValue(CWireReader& reader, tValue& value)
{
    uint8_t tag;
    return reader.U8(tag) && ReadValueAt(reader, tag, value, 0);
}

std::string DescribeValue(const tValue& value)
{
    switch (value.tag)
    {
    case 0:
        return "null";
    case 12:
        return "undefined";
    case 1:
        // ReadPayload stores booleans as 0 or 1 in integer.
        return value.integer ? "true" : "false";
    case 2:
        return "\"" + value.text + "\"";
    case 21:
        // Byte buffers print only their length, e.g. "bytes(16)", never their contents.
        return FormatText("bytes(%zu)", value.text.size());
    case 19:
        return "function";
    case 4:
    case 15:
        return std::to_string(value.integer);
    case 6:
        return FormatText("element(%lld)", static_cast<long long>(value.integer));
    case 5:
    case 16:
        return FormatText("%g", value.number);
    case 17:
    {
        std::string text = "[";
        for (const tValue& item : value.items)
            text += (text.size() > 1 ? ", " : "") + DescribeValue(item);
        return text + "]";
    }
    case 18:
    {
        std::string text = "{";
        for (const auto& entry : value.entries)
            text += (text.size() > 1 ? ", " : "") + entry.first + ": " + DescribeValue(entry.second);
        return text + "}";
    }
    default:
    {
        // Reached by the float kinds 8, 9 and 11 and by any other tag; a 2-float vector prints as
        // "kind8(1, 2)".
        std::string text = FormatText("kind%u(", value.tag);
        for (size_t i = 0; i < value.floats.size(); ++i)
            text += FormatText(i ? ", %g" : "%g", value.floats[i]);
        return text + ")";
    }
    }
}

// The header is two 32-bit words, the magic and the message id, followed by the payload bytes
// unchanged.
Bytes Frame(uint32_t id, const Bytes& payload)
{
    CWireWriter writer;
    writer.U32(kMagic);
    writer.U32(id);
    writer.Raw(payload.data(), payload.size());
    return writer.Take();
}

bool Unframe(const Bytes& packet, uint32_t& id, Bytes& payload)
{
    CWireReader reader(packet);
    uint32_t magic;
    if (!reader.U32(magic) || magic != kMagic || !reader.U32(id))
        return false;
    // Offset 8 is the two header words the reader has just taken; everything after them is the
    // payload.
    payload.assign(packet.begin() + 8, packet.end());
    return true;
}

Bytes EncodeConnect(const tConnectRequest& request)
{
    CWireWriter writer;
    writer.U32(request.protocol);
    // All four version words are written in order after the protocol number.
    for (uint32_t part : request.version)
        writer.U32(part);
    writer.String(request.password);
    // The nickname has a 16-bit length prefix followed by its raw bytes, while the password above
    // goes through String.
    writer.U16(static_cast<uint16_t>(request.nickname.size()));
    writer.Raw(request.nickname.data(), request.nickname.size());
    writer.U8(request.game);
    return Frame(MSG_CONNECT, writer.GetBytes());
}

Bytes EncodeJoinedGame()
{
    return Frame(MSG_JOINED_GAME, {});
}

Bytes EncodeChat(const std::string& text)
{
    CWireWriter writer;
    // Chat text is a 32-bit length followed by the raw bytes.
    writer.U32(static_cast<uint32_t>(text.size()));
    writer.Raw(text.data(), text.size());
    return Frame(MSG_CHAT, writer.GetBytes());
}

Bytes EncodeCommand(const std::string& name, const std::string& parameters)
{
    CWireWriter writer;
    // Name and parameters each carry their own 32-bit length, name first.
    writer.U32(static_cast<uint32_t>(name.size()));
    writer.Raw(name.data(), name.size());
    writer.U32(static_cast<uint32_t>(parameters.size()));
    writer.Raw(parameters.data(), parameters.size());
    return Frame(MSG_COMMAND, writer.GetBytes());
}

Bytes EncodeDisconnect(uint32_t reason)
{
    CWireWriter writer;
    writer.U32(reason);
    return Frame(MSG_DISCONNECT, writer.GetBytes());
}

Bytes EncodeAnticheat(const std::vector<std::vector<uint32_t>>& digests)
{
    CWireWriter writer;
    // The count is the number of digests; each one then takes exactly four words.
    writer.U32(static_cast<uint32_t>(digests.size()));
    for (const auto& digest : digests)
        for (size_t i = 0; i < 4; ++i)
            writer.U32(i < digest.size() ? digest[i] : 0);
    return Frame(MSG_ANTICHEAT, writer.GetBytes());
}

bool DecodeConnectAccepted(const Bytes& payload, tConnectAccepted& out)
{
    CWireReader reader(payload);
    // Reads the fields in wire order and stops at the first short read; reserved is kept but no
    // description uses it.
    return reader.I32(out.index) && reader.U16(out.httpPort) && reader.String(out.httpUrl) &&
           reader.U16(out.syncInterval) && reader.U8(out.reserved) && reader.U8(out.syncMethod);
}

bool DecodeChat(const Bytes& payload, tChat& out)
{
    CWireReader reader(payload);
    uint32_t length;
    // The text's length comes before the colour on the wire, so it is read first and used only
    // after the colour.
    return reader.U32(length) && reader.U32(out.colour) && reader.Raw(length, out.text);
}

bool DecodeText(const Bytes& payload, std::string& out)
{
    CWireReader reader(payload);
    return reader.String(out);
}

bool DecodeAnticheatRequest(const Bytes& payload, std::vector<std::string>& paths)
{
    CWireReader reader(payload);
    uint32_t count;
    // The 32-bit count is trusted as given; a short payload ends the loop at the first path that
    // cannot be read.
    if (!reader.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string path;
        if (!reader.String(path))
            return false;
        paths.push_back(std::move(path));
    }
    return true;
}

bool DecodeCvars(const Bytes& payload, std::vector<std::pair<std::string, std::string>>& cvars)
{
    CWireReader reader(payload);
    uint16_t count;
    if (!reader.U16(count))
        return false;
    for (unsigned i = 0; i < count; ++i)
    {
        uint32_t size;
        std::string entry;
        // Each cvar is a length-prefixed blob; the outer reader skips exactly that many bytes even
        // if the inner contents are bad.
        if (!reader.Length(size) || !reader.Raw(size, entry))
            return false;
        // A second reader over the blob alone, so the name and value cannot run into the next
        // entry.
        CWireReader inner(reinterpret_cast<const uint8_t*>(entry.data()), entry.size());
        std::string name;
        std::string value;
        // The blob must hold exactly two strings; leftover bytes make the whole message malformed.
        if (!inner.String(name) || !inner.String(value) || !inner.AtEnd())
            return false;
        cvars.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool DecodeClientList(const Bytes& payload, uint16_t& maxPlayers, std::vector<tMachineRecord>& clients)
{
    CWireReader reader(payload);
    uint16_t count;
    // The client count comes first, then the server's player limit.
    if (!reader.U16(count) || !reader.U16(maxPlayers))
        return false;
    for (unsigned i = 0; i < count; ++i)
    {
        tMachineRecord record;
        // Each list entry is a 32-bit index followed by the same record layout used by CLIENT_ADD.
        if (!reader.U32(record.index) || !ReadMachineRecord(reader, record))
            return false;
        clients.push_back(std::move(record));
    }
    return true;
}

bool DecodeClientAdd(const Bytes& payload, tMachineRecord& client)
{
    CWireReader reader(payload);
    // Unlike the list, the single-entry count comes before the index.
    return ReadSingleEntry(reader) && reader.U32(client.index) && ReadMachineRecord(reader, client);
}

bool DecodeClientRemove(const Bytes& payload, uint32_t& index)
{
    CWireReader reader(payload);
    return ReadSingleEntry(reader) && reader.U32(index);
}

bool DecodePlayer(const Bytes& payload, int32_t& id)
{
    CWireReader reader(payload);
    return reader.I32(id);
}

bool DecodeClientUpdate(const Bytes& payload, int32_t& index, uint8_t& flags)
{
    CWireReader reader(payload);
    return ReadSingleEntry(reader) && reader.I32(index) && reader.U8(flags);
}

bool DecodeClientData(const Bytes& payload, tClientData& out)
{
    CWireReader reader(payload);
    // There are two single-entry counts, one before the client index and one before the key, and
    // the value is a tagged value.
    return ReadSingleEntry(reader) && reader.I32(out.index) && ReadSingleEntry(reader) && reader.String(out.key) &&
           ReadValue(reader, out.value);
}

bool DecodeClientDataClear(const Bytes& payload, int32_t& index)
{
    CWireReader reader(payload);
    return ReadSingleEntry(reader) && reader.I32(index);
}

bool DecodeClientPlayer(const Bytes& payload, int32_t& index, int32_t& player)
{
    CWireReader reader(payload);
    return ReadSingleEntry(reader) && reader.I32(index) && reader.I32(player);
}

namespace
{
bool ReadResourceInfo(CWireReader& reader, tResourceInfo& resource)
{
    // The same count variable is read twice, first for the scripts and then for the files.
    uint32_t count = 0;
    if (!reader.String(resource.name) || !reader.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        tResourceInfo::tScript script;
        uint32_t length = 0;
        // Script content is a 32-bit length plus raw bytes, not a String, so it may hold any
        // bytes.
        if (!reader.U8(script.kind) || !reader.String(script.path) || !reader.U32(length) ||
            !reader.Raw(length, script.content))
            return false;
        resource.scripts.push_back(std::move(script));
    }
    if (!reader.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        tResourceInfo::tFile file;
        if (!reader.String(file.path) || !reader.String(file.downloadName) || !reader.U32(file.size) ||
            !reader.U32(file.crc))
            return false;
        resource.files.push_back(std::move(file));
    }
    return true;
}

std::string DescribeResource(const tResourceInfo& resource)
{
    // The leading space lets DescribeMessage append each resource directly after the count.
    std::string text = " [" + resource.name;
    for (const tResourceInfo::tScript& script : resource.scripts)
        text += FormatText(" script=%u:%s:%zu", script.kind, script.path.c_str(), script.content.size());
    for (const tResourceInfo::tFile& file : resource.files)
        text += FormatText(" file=%s:%s:%u:%08x", file.path.c_str(), file.downloadName.c_str(), file.size, file.crc);
    return text + "]";
}
} // namespace

bool DecodeResourceStart(const Bytes& payload, std::vector<tResourceInfo>& resources)
{
    CWireReader reader(payload);
    uint32_t count = 0;
    if (!reader.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        tResourceInfo resource;
        if (!ReadResourceInfo(reader, resource))
            return false;
        resources.push_back(std::move(resource));
    }
    // The records must fill the payload exactly; for example, one stray byte after the last
    // resource makes the message malformed.
    return reader.AtEnd();
}

bool DecodeResourceStop(const Bytes& payload, uint32_t& nameChecksum)
{
    CWireReader reader(payload);
    // Same rule as the start message: the payload must be exactly the 32-bit checksum.
    return reader.U32(nameChecksum) && reader.AtEnd();
}

std::string DescribeMessage(uint32_t id, const Bytes& payload)
{
    switch (id)
    {
    case MSG_CONNECT_ACCEPTED:
    {
        tConnectAccepted accepted;
        if (DecodeConnectAccepted(payload, accepted))
            return FormatText("CONNECT_ACCEPTED index=%d http=%u url=%s sync=%ums method=%u", accepted.index,
                              accepted.httpPort, accepted.httpUrl.c_str(), accepted.syncInterval, accepted.syncMethod);
        // A known id that fails to decode leaves the switch and is reported as MALFORMED below.
        break;
    }
    case MSG_CHAT:
    {
        tChat chat;
        if (DecodeChat(payload, chat))
            return FormatText("CHAT colour=0x%08x text=%s", chat.colour, chat.text.c_str());
        break;
    }
    case MSG_GAME_MODE:
    case MSG_SERVER_NAME:
    {
        std::string text;
        if (DecodeText(payload, text))
            return FormatText("%s %s", id == MSG_GAME_MODE ? "GAME_MODE" : "SERVER_NAME", text.c_str());
        break;
    }
    case MSG_ANTICHEAT:
    {
        std::vector<std::string> paths;
        if (DecodeAnticheatRequest(payload, paths))
        {
            std::string text = FormatText("ANTICHEAT files=%zu", paths.size());
            for (const std::string& path : paths)
                text += " " + path;
            return text;
        }
        break;
    }
    case MSG_CVARS:
    {
        std::vector<std::pair<std::string, std::string>> cvars;
        if (DecodeCvars(payload, cvars))
        {
            std::string text = FormatText("CVARS count=%zu", cvars.size());
            for (const auto& cvar : cvars)
                text += " " + cvar.first + "=" + cvar.second;
            return text;
        }
        break;
    }
    case MSG_CLIENT_LIST:
    {
        uint16_t maxPlayers;
        std::vector<tMachineRecord> clients;
        if (DecodeClientList(payload, maxPlayers, clients))
        {
            std::string text = FormatText("CLIENT_LIST max=%u", maxPlayers);
            for (const tMachineRecord& client : clients)
                text += " " + DescribeRecord(client);
            return text;
        }
        break;
    }
    case MSG_CLIENT_ADD:
    {
        tMachineRecord client;
        if (DecodeClientAdd(payload, client))
            return "CLIENT_ADD " + DescribeRecord(client);
        break;
    }
    case MSG_CLIENT_REMOVE:
    {
        uint32_t index;
        if (DecodeClientRemove(payload, index))
            return FormatText("CLIENT_REMOVE index=%u", index);
        break;
    }
    case MSG_PLAYER:
    {
        int32_t player;
        if (DecodePlayer(payload, player))
            return FormatText("PLAYER id=%d", player);
        break;
    }
    case MSG_CLIENT_UPDATE:
    {
        int32_t index;
        uint8_t flags;
        if (DecodeClientUpdate(payload, index, flags))
            return FormatText("CLIENT_UPDATE index=%d flags=%u", index, flags);
        break;
    }
    case MSG_CLIENT_DATA:
    {
        tClientData data;
        if (DecodeClientData(payload, data))
            return FormatText("CLIENT_DATA index=%d %s=", data.index, data.key.c_str()) + DescribeValue(data.value);
        break;
    }
    case MSG_CLIENT_DATA_CLEAR:
    {
        int32_t index;
        if (DecodeClientDataClear(payload, index))
            return FormatText("CLIENT_DATA_CLEAR index=%d", index);
        break;
    }
    case MSG_CLIENT_PLAYER:
    {
        int32_t index;
        int32_t player;
        if (DecodeClientPlayer(payload, index, player))
            return FormatText("CLIENT_PLAYER index=%d player=%d", index, player);
        break;
    }
    case MSG_RESOURCE_START:
    {
        std::vector<tResourceInfo> resources;
        if (!DecodeResourceStart(payload, resources))
            break;
        std::string text = FormatText("RESOURCE_START count=%zu", resources.size());
        for (const tResourceInfo& resource : resources)
            text += DescribeResource(resource);
        return text;
    }
    case MSG_RESOURCE_STOP:
    {
        uint32_t checksum;
        if (DecodeResourceStop(payload, checksum))
            return FormatText("RESOURCE_STOP name=%08x", checksum);
        break;
    }
    case MSG_JOIN_COMPLETE:
        // No payload is read, so any bytes sent with it are neither shown nor checked.
        return "JOIN_COMPLETE";
    default:
        // Ids with no decoder are reported by id and size only, never as malformed.
        return FormatText("MESSAGE id=%u bytes=%zu", id, payload.size());
    }
    return FormatText("MALFORMED id=%u bytes=%zu", id, payload.size());
}
} // namespace ProtoClient
