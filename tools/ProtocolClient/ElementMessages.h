// The element messages of the protocol test client: decoders of what the server sends about
// elements (creates, deletes, syncer, parent, name, dimension, data, sync records) and the encoder
// of a player's sync record for a game other than GTA IV. Written from the protocol's tables,
// independently of the server's element code. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/ProtocolClient/Messages.h"

namespace ProtoClient
{
enum eElementMessage : uint32_t
{
    MSG_SYNC = 4,
    MSG_ELEMENT_CREATE = 11,
    MSG_ELEMENT_DELETE = 12,
    MSG_ELEMENT_SYNCER = 13,
    MSG_ELEMENT_PARENT = 15,
    MSG_ELEMENT_NAME = 18,
    MSG_ELEMENT_DATA = 22,
    MSG_ELEMENT_DATA_CLEAR = 23,
    MSG_ELEMENT_DIMENSION = 28,
};

// One record of a create or sync message: the identifier and the bytes after it.
struct tElementRecord
{
    int32_t type = 0;
    int32_t id = -1;
    Bytes body;
};

// The generic part every create record starts with; rest holds the class's fields and the sync
// record.
struct tElementCreate
{
    int32_t type = 0;
    int32_t id = -1;
    int32_t syncer = -1;
    int32_t parent = -1;
    int32_t dimension = 0;
    std::string name;
    std::vector<std::pair<std::string, tValue>> data;
    Bytes rest;
};

// A player's sync state as a client sends it (games other than GTA IV).
struct tPlayerSync
{
    float position[3] = {};
    float relayed[3] = {}; // passed on untouched by the server
    float velocity[3] = {};
    float heading = 0;
    float health = 100;
    float armour = 0;
    uint16_t weapon = 0;
    uint16_t ammunition = 0;
};

// Create and sync messages: uint16 count, then per record uint16 size and that many bytes.
bool DecodeRecords(const Bytes& payload, std::vector<tElementRecord>& records);
bool DecodeElementCreate(const Bytes& payload, std::vector<tElementCreate>& elements);
bool DecodeElementDelete(const Bytes& payload, std::vector<int32_t>& ids);
// Syncer, parent and dimension: uint16 1, id, one int32.
bool DecodeElementValue(const Bytes& payload, int32_t& id, int32_t& value);
bool DecodeElementName(const Bytes& payload, int32_t& id, std::string& name);
bool DecodeElementData(const Bytes& payload, int32_t& id, std::string& key, tValue& value);

// The body of a player's sync record.
Bytes EncodePlayerSyncBody(const tPlayerSync& sync);
// A whole sync message (framed) carrying the records.
Bytes EncodeSync(const std::vector<tElementRecord>& records);
} // namespace ProtoClient
