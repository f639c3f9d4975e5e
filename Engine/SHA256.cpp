// The SHA-256 digest that names client files, on OpenSSL, and its text form.
#include "Engine/SHA256.h"

#include <openssl/evp.h>

namespace Tarnwell3D
{

CSHA256::CSHA256() : COpenSSLDigest(EVP_sha256()) {}

bool CSHA256::Final(Value& value)
{
    // The digest is written straight into the 32 bytes of `value`.
    return FinalInto(value.m_Bytes, sizeof(value.m_Bytes));
}

std::string CSHA256::ToString(const Value& value)
{
    // 64 digits and the terminating zero fit exactly, so the text is always complete.
    char text[65];
    ToString(value, text, sizeof(text));
    return text;
}

bool CSHA256::ToString(const Value& value, char* buffer, size_t size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (size == 0)
        return false;
    size_t written = 0;
    // Digit i comes from byte i/2, with the high nibble at even i; for example, byte 0x3A gives
    // '3' then 'A'. With size 10, nine digits are written and the result is false.
    for (size_t i = 0; i < 64 && written + 1 < size; ++i)
    {
        uint8_t byte = value.m_Bytes[i / 2];
        buffer[written++] = kDigits[(i % 2 == 0) ? byte >> 4 : byte & 0x0F];
    }
    buffer[written] = '\0';
    return written == 64;
}

} // namespace Tarnwell3D
