// Cryptographic random bytes for salts, from OpenSSL with the kernel as fallback.
#include "Engine/RandomBytes.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace Tarnwell3D
{
namespace MathUtil
{

namespace
{

// RAND_bytes takes an int count, so larger requests are filled in INT_MAX-sized pieces; for
// example, INT_MAX + 5 bytes takes two calls.
bool FillFromOpenSSL(uint8_t* bytes, size_t count)
{
    while (count != 0)
    {
        int part = count > INT_MAX ? INT_MAX : static_cast<int>(count);
        if (RAND_bytes(bytes, part) != 1)
            return false;
        bytes += part;
        count -= static_cast<size_t>(part);
    }
    return true;
}

bool FillFromKernel(uint8_t* bytes, size_t count)
{
    while (count != 0)
    {
        // getrandom may deliver fewer bytes than asked or be interrupted, so the loop advances by
        // what arrived and retries on EINTR.
        ssize_t part = getrandom(bytes, count, 0);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return false;
        bytes += part;
        count -= static_cast<size_t>(part);
    }
    return true;
}

} // namespace

bool GenerateRandomBytes(void* buffer, size_t count)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // If OpenSSL fails partway, the kernel refills the whole buffer from the start.
    if (FillFromOpenSSL(bytes, count) || FillFromKernel(bytes, count))
        return true;
    memset(buffer, 0, count);
    return false;
}

} // namespace MathUtil
} // namespace Tarnwell3D
