// CSHA256: the SHA-256 digest (FIPS 180-4), which names the client files offered for download, and
// its text form. An object belongs to its caller and is used by one thread at a time; ToString is free
// of state.
#pragma once

#include "Engine/OpenSSLDigest.h"

#include <string>

namespace Tarnwell3D
{

class CSHA256 : public COpenSSLDigest
{
public:
    struct Value
    {
        uint8_t m_Bytes[32];
    };

    CSHA256();

    // Writes the digest of everything added since Init() and starts a new message. Returns false,
    // with the digest zeroed, when the digest could not be computed.
    bool Final(Value& value);

    // The 32 bytes in order as 64 upper-case hexadecimal digits, no separators.
    static std::string ToString(const Value& value);
    // The same into `buffer`, writing at most `size` characters including the terminating zero (65 are
    // needed). Returns false when the text was cut short; a `size` of 0 writes nothing.
    static bool ToString(const Value& value, char* buffer, size_t size);
};

} // namespace Tarnwell3D
