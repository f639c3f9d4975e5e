// The MD5 digest of the anticheat file records, on OpenSSL.
#include "Engine/MD5.h"

#include <openssl/evp.h>

namespace Tarnwell3D
{

CMD5Hash::CMD5Hash() : COpenSSLDigest(EVP_md5()) {}

bool CMD5Hash::Final(uint8_t digest[16])
{
    return FinalInto(digest, 16);
}

} // namespace Tarnwell3D
