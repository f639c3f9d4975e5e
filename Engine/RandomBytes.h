// Cryptographic random bytes for password salts. Free of state; any thread may call it.
#pragma once

#include <cstddef>

namespace Tarnwell3D
{
namespace MathUtil
{

// Fills `count` bytes at `buffer` from OpenSSL's generator, or from the kernel's (getrandom) when
// OpenSSL fails. Returns false when neither could deliver; the buffer is then zeroed, never filled
// from a predictable source.
bool GenerateRandomBytes(void* buffer, size_t count);

} // namespace MathUtil
} // namespace Tarnwell3D
