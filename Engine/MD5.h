// CMD5Hash: the MD5 digest (RFC 1321), used for the anticheat file digests. An object belongs to its
// caller and is used by one thread at a time.
#pragma once

#include "Engine/OpenSSLDigest.h"

namespace Tarnwell3D
{

class CMD5Hash : public COpenSSLDigest
{
public:
    CMD5Hash();

    // Writes the 16-byte digest of everything added since Init() and starts a new message.
    // Returns false, with the digest zeroed, when the digest could not be computed.
    bool Final(uint8_t digest[16]);
};

} // namespace Tarnwell3D
