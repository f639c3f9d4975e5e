// Reading and writing the data maps of script data attached to machines and elements.
#include "Multiplayer/DataMap.h"

#include <cstring>

#include "Engine/BinaryWriter.h"
#include "Engine/Stream.h"

using namespace Tarnwell3D;

// A null value counts as writable, since it goes out as the nil kind; any other value needs
// GetSize to succeed, and the size it gives is not used.
bool HasWireForm(const CArgument* value)
{
    size_t size;
    return !value || value->GetSize(size);
}

bool WriteDataEntry(Stream* stream, const char* key, const CArgument* value)
{
    CBinaryWriter writer(stream);
    if (!writer.WriteString(key, strlen(key)))
        return false;
    if (!value)
        return writer.WriteUInt8(ARGUMENT_NIL);
    return writer.WriteUInt8(value->GetType()) && value->Write(stream);
}

bool WriteDataMap(Stream* stream, const CArgumentMap& data)
{
    // The entries are counted before any are written because the count comes first on the wire,
    // and both passes use the same test, so the count matches the entries that follow.
    size_t count = 0;
    for (const auto& entry : data)
        if (HasWireForm(entry.second))
            ++count;
    // More than 65535 entries fails before a byte is written.
    if (count > 0xFFFF)
        return false;
    CBinaryWriter writer(stream);
    if (!writer.WriteUInt16(static_cast<uint16_t>(count)))
        return false;
    for (const auto& entry : data)
    {
        if (!HasWireForm(entry.second))
            continue;
        if (!writer.WriteString(entry.first.data(), entry.first.size()) ||
            !writer.WriteUInt8(entry.second->GetType()) || !entry.second->Write(stream))
            return false;
    }
    return true;
}
