// The data-map encoding of script data attached to machines and elements: uint16 entry count,
// then per entry the key as a string, the value's kind tag and its payload. Free functions; the
// caller owns the map and the stream.
#pragma once

#include "Engine/ArgumentMap.h"

namespace Tarnwell3D
{
class Stream;
}

// Entries whose value has no wire form (a native object reference) stay on the server and are
// left out, so one such value never spoils the whole record. False on a stream failure or when
// more than 65535 entries would have to be written.
bool WriteDataMap(Tarnwell3D::Stream* stream, const Tarnwell3D::CArgumentMap& data);
// Key, kind tag and payload of one entry; a null value is written as kind 0 without payload.
bool WriteDataEntry(Tarnwell3D::Stream* stream, const char* key, const Tarnwell3D::CArgument* value);
// Whether the value can be written at all.
bool HasWireForm(const Tarnwell3D::CArgument* value);
