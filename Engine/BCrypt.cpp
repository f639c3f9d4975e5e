// bcrypt hashing and checking through libxcrypt's crypt_r, so no password code of our own is needed.
#include "Engine/BCrypt.h"

#include <crypt.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace Tarnwell3D
{
namespace BCrypt
{

namespace
{

constexpr size_t kSaltCharacters = 22;
constexpr unsigned kMinCost = 4; // 2^4 = 16 rounds, the fewest the scheme allows
constexpr unsigned kMaxCost = 31;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void WriteFailure(char* result)
{
    result[0] = ':';
    result[1] = '\0';
}

} // namespace

bool ParseSetting(const char* text, tSetting& setting)
{
    if (text == nullptr || text[0] != '$' || text[1] < '0' || text[1] > '2')
        return false;
    setting.m_cVersion = text[1];
    const char* cursor = text + 2;
    if (*cursor == 'a')
        setting.m_cMinor = *cursor++;
    else if (*cursor == '$')
        setting.m_cMinor = 0;
    else
        return false;
    // Each test fails on the terminating zero, so no read goes past the end of the text.
    if (cursor[0] != '$' || !IsDigit(cursor[1]) || !IsDigit(cursor[2]) || cursor[3] != '$')
        return false;
    setting.m_uiCost = static_cast<unsigned>((cursor[1] - '0') * 10 + (cursor[2] - '0'));
    if (setting.m_uiCost < kMinCost || setting.m_uiCost > kMaxCost)
        return false;
    setting.m_szSalt = cursor + 4;
    return strnlen(setting.m_szSalt, kSaltCharacters) == kSaltCharacters;
}

bool bcrypt_gensalt(uint8_t logRounds, const uint8_t random[16], char* salt)
{
    unsigned cost = logRounds < kMinCost ? kMinCost : (logRounds > kMaxCost ? kMaxCost : logRounds);
    char output[CRYPT_GENSALT_OUTPUT_SIZE];
    const char* written =
        crypt_gensalt_rn("$2a$", cost, reinterpret_cast<const char*>(random), 16, output, sizeof(output));
    if (written == nullptr || strlen(written) + 1 != kSaltSize)
    {
        salt[0] = '\0';
        return false;
    }
    memcpy(salt, written, kSaltSize);
    return true;
}

bool bcrypt(const char* key, const char* salt, char* result)
{
    tSetting setting;
    if (!ParseSetting(salt, setting) || setting.m_cVersion != '2' || setting.m_cMinor != 'a')
    {
        WriteFailure(result);
        return false;
    }
    char canonical[kSaltSize]; // the parts that count, so trailing text of an earlier result is never read
    snprintf(canonical, sizeof(canonical), "$2a$%2.2u$%.22s", setting.m_uiCost, setting.m_szSalt);

    char truncatedKey[kMaxKeyLength + 1] = {};
    if (key != nullptr)
        strncpy(truncatedKey, key, kMaxKeyLength);

    auto data = std::make_unique<crypt_data>(); // 32 KiB of scratch: too much for a worker's stack
    const char* hashed = crypt_rn(truncatedKey, canonical, data.get(), sizeof(crypt_data));
    bool ok = hashed != nullptr && hashed[0] == '$' && strlen(hashed) + 1 == kResultSize;
    if (ok)
        memcpy(result, hashed, kResultSize);
    else
        WriteFailure(result);
    explicit_bzero(truncatedKey, sizeof(truncatedKey));
    explicit_bzero(data.get(), sizeof(crypt_data));
    return ok;
}

} // namespace BCrypt
} // namespace Tarnwell3D
