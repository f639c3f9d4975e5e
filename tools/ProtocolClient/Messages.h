// The game messages the protocol test client speaks: the frame (magic and id), the encoders of
// what a client sends and the decoders of what a server sends, each written from the protocol's
// message tables. Decoders return false on a message that is short or malformed; they never
// read beyond the bytes given. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/ProtocolClient/Wire.h"

namespace ProtoClient
{
constexpr uint32_t kMagic = 0x54523402;
constexpr uint32_t kProtocolVersion = 29;

enum eMessage : uint32_t
{
    MSG_CONNECT = 1,
    MSG_CONNECT_ACCEPTED = 2,
    MSG_JOINED_GAME = 3,
    MSG_PLAYER = 5,
    MSG_CHAT = 6,
    MSG_COMMAND = 7,
    MSG_RESOURCE_START = 8,
    MSG_RESOURCE_STOP = 9,
    MSG_JOIN_COMPLETE = 14,
    MSG_DISCONNECT = 16,
    MSG_GAME_MODE = 17,
    MSG_CLIENT_LIST = 19,
    MSG_CLIENT_ADD = 20,
    MSG_CLIENT_REMOVE = 21,
    MSG_CLIENT_DATA = 24,
    MSG_CLIENT_DATA_CLEAR = 25,
    MSG_CLIENT_PLAYER = 26,
    MSG_SERVER_NAME = 29,
    MSG_CVARS = 30,
    MSG_CLIENT_UPDATE = 34,
    MSG_ANTICHEAT = 149,
};

// A script value as the wire carries it. Numbers keep their kind in tag.
struct tValue
{
    uint8_t tag = 0;
    int64_t integer = 0;                                 // booleans, 32- and 64-bit integers, element ids
    double number = 0;                                   // singles and doubles
    std::string text;                                    // strings and byte buffers
    std::vector<float> floats;                           // vectors and the matrix
    std::vector<tValue> items;                           // arrays
    std::vector<std::pair<std::string, tValue>> entries; // maps
};

// printf into a string (at most 1,023 bytes), for the descriptions of messages.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tag and payload of one value; containers nest at most 32 deep.
bool ReadValue(CWireReader& reader, tValue& value);
std::string DescribeValue(const tValue& value);

struct tMachineRecord
{
    uint32_t index = 0;
    bool administrator = false;
    bool console = false;
    uint8_t game = 0;
    int32_t player = -1;
    std::string name;
    std::vector<std::pair<std::string, tValue>> data;
};

struct tConnectRequest
{
    uint32_t protocol = kProtocolVersion;
    uint32_t version[4] = {1, 0, 0, 0};
    std::string password;
    std::string nickname;
    uint8_t game = 0;
};

struct tConnectAccepted
{
    int32_t index;
    uint16_t httpPort;
    std::string httpUrl;
    uint16_t syncInterval;
    uint8_t reserved;
    uint8_t syncMethod;
};

struct tChat
{
    uint32_t colour;
    std::string text;
};

struct tClientData
{
    int32_t index;
    std::string key;
    tValue value;
};

// One running resource as the server describes it to clients.
struct tResourceInfo
{
    struct tScript
    {
        uint8_t kind; // 1 Lua, 2 Squirrel, 3 JavaScript, 4 map, 0 other
        std::string path;
        std::string content;
    };
    struct tFile
    {
        std::string path;
        std::string downloadName; // the file's name below /resources/<resource>/ on the HTTP server
        uint32_t size;
        uint32_t crc;
    };
    std::string name;
    std::vector<tScript> scripts;
    std::vector<tFile> files;
};

// Framing: the header followed by the payload.
Bytes Frame(uint32_t id, const Bytes& payload);
// Splits a received packet; false when it is shorter than the header or the magic is wrong.
bool Unframe(const Bytes& packet, uint32_t& id, Bytes& payload);

Bytes EncodeConnect(const tConnectRequest& request);
Bytes EncodeJoinedGame();
Bytes EncodeChat(const std::string& text);
Bytes EncodeCommand(const std::string& name, const std::string& parameters);
Bytes EncodeDisconnect(uint32_t reason);
// One digest of four words per file, in the order the server listed the files.
Bytes EncodeAnticheat(const std::vector<std::vector<uint32_t>>& digests);

bool DecodeConnectAccepted(const Bytes& payload, tConnectAccepted& out);
bool DecodeChat(const Bytes& payload, tChat& out);
// GAME_MODE and SERVER_NAME.
bool DecodeText(const Bytes& payload, std::string& out);
bool DecodeAnticheatRequest(const Bytes& payload, std::vector<std::string>& paths);
bool DecodeCvars(const Bytes& payload, std::vector<std::pair<std::string, std::string>>& cvars);
bool DecodeClientList(const Bytes& payload, uint16_t& maxPlayers, std::vector<tMachineRecord>& clients);
bool DecodeClientAdd(const Bytes& payload, tMachineRecord& client);
bool DecodeClientRemove(const Bytes& payload, uint32_t& index);
bool DecodePlayer(const Bytes& payload, int32_t& id);
bool DecodeClientUpdate(const Bytes& payload, int32_t& index, uint8_t& flags);
bool DecodeClientData(const Bytes& payload, tClientData& out);
bool DecodeClientDataClear(const Bytes& payload, int32_t& index);
bool DecodeClientPlayer(const Bytes& payload, int32_t& index, int32_t& player);
// The whole payload must be the records: trailing bytes are malformed.
bool DecodeResourceStart(const Bytes& payload, std::vector<tResourceInfo>& resources);
bool DecodeResourceStop(const Bytes& payload, uint32_t& nameChecksum);

// One line for a received message, e.g. "CHAT colour=0xff00ff00 text=hi".
std::string DescribeMessage(uint32_t id, const Bytes& payload);
} // namespace ProtoClient
