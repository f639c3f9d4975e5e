// Helpers shared by the argument encoders and decoders: the nesting limit of container reads and
// the range of counts the encoding can carry. Internal to the argument files; the depth counter
// is per thread, so values may be decoded on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnwell3D
{

class CArgument;
class INetObjectResolver;
class Stream;

// Containers nested deeper than this are refused on reading, so hostile input cannot exhaust the
// stack.
constexpr int kMaxArgumentDepth = 64;

// Counts one level of container nesting for the lifetime of the guard.
class CArgumentDepthGuard
{
public:
    CArgumentDepthGuard();
    ~CArgumentDepthGuard();
    CArgumentDepthGuard(const CArgumentDepthGuard&) = delete;
    CArgumentDepthGuard& operator=(const CArgumentDepthGuard&) = delete;

    // True when this level lies beyond kMaxArgumentDepth.
    bool IsTooDeep() const;
};

// Variable-length counts carry 32 bits; a longer string, buffer or map cannot be encoded.
inline bool IsEncodableCount(size_t count)
{
    return count <= UINT32_MAX;
}

// One element of a container being read: the value of the tag, its payload read from the stream.
// Null when the tag has no value class (pCreated false) or the payload cannot be read. With a
// resolver, a networked object id is accepted too and reads as the object the resolver knows, or
// as null for an id it does not know: senders can only name objects that exist, never make one.
CArgument* ReadContainedValue(uint8_t tag, INetObjectResolver* resolver, Stream* stream, bool& created);

} // namespace Tarnwell3D
