// Password records ('b' and a bcrypt text): making and checking them.
#include "Engine/PasswordHash.h"

#include "Engine/BCrypt.h"
#include "Engine/Context.h"

#include <cstdint>
#include <cstring>

namespace Tarnwell3D
{

namespace
{

constexpr uint8_t kCost = 10;

void WriteFailedRecord(char* out, size_t outSize, size_t* outLength)
{
    size_t length = 0;
    // The failed record needs 3 bytes with its zero. A smaller nonzero buffer gets an empty
    // string, and the length reported is 0 unless the record fit.
    if (outSize >= sizeof(kFailedPasswordRecord))
    {
        memcpy(out, kFailedPasswordRecord, sizeof(kFailedPasswordRecord));
        length = sizeof(kFailedPasswordRecord) - 1;
    }
    else if (outSize != 0)
        out[0] = '\0';
    if (outLength != nullptr)
        *outLength = length;
}

// Visits every position up to the longer text, so the time taken does not tell where they differ.
bool EqualInConstantTime(const char* left, const char* right)
{
    size_t leftLength = strlen(left);
    size_t rightLength = strlen(right);
    size_t longer = leftLength > rightLength ? leftLength : rightLength;
    // A length mismatch alone makes the result false, yet the loop still runs to the longer
    // length, padding the shorter text with zeros.
    unsigned difference = leftLength != rightLength;
    for (size_t i = 0; i < longer; ++i)
    {
        unsigned char a = i < leftLength ? static_cast<unsigned char>(left[i]) : 0;
        unsigned char b = i < rightLength ? static_cast<unsigned char>(right[i]) : 0;
        difference |= static_cast<unsigned>(a ^ b);
    }
    return difference == 0;
}

} // namespace

bool HashPassword(const char* password, char* out, size_t outSize, size_t* outLength, RandomSource random)
{
    uint8_t randomBytes[16];
    char salt[BCrypt::kSaltSize];
    // A null `out` is passed on with size 0, so nothing is written but `*outLength` is still set
    // when given.
    if (out == nullptr || outSize < kPasswordRecordSize || outLength == nullptr)
    {
        Context::LogError("Could not hash a password: no room for the record");
        WriteFailedRecord(out, out == nullptr ? 0 : outSize, outLength);
        return false;
    }
    // bcrypt writes from out + 1, leaving the first byte for the tag: 62 bytes hold 'b', the
    // 60-character text and the zero.
    if (!random(randomBytes, sizeof(randomBytes)) || !BCrypt::bcrypt_gensalt(kCost, randomBytes, salt) ||
        !BCrypt::bcrypt(password != nullptr ? password : "", salt, out + 1))
    {
        Context::LogError("Could not hash a password (no random salt or no bcrypt); it will accept no password");
        // The whole buffer is wiped before the failed record is written over its start.
        explicit_bzero(out, outSize); // no half-written text of the password stays behind
        WriteFailedRecord(out, outSize, outLength);
        return false;
    }
    out[0] = 'b';
    *outLength = strlen(out);
    return true;
}

bool VerifyPassword(const char* password, const char* stored)
{
    BCrypt::tSetting setting;
    // Records without the 'b' tag, or whose text after it ParseSetting rejects, verify nothing.
    if (stored == nullptr || stored[0] != 'b' || !BCrypt::ParseSetting(stored + 1, setting))
        return false;
    char computed[128];
    // Hashing the candidate with the stored text as its setting reuses the stored salt and cost,
    // so equal output means the same password.
    BCrypt::bcrypt(password != nullptr ? password : "", stored + 1, computed);
    return EqualInConstantTime(computed, stored + 1);
}

} // namespace Tarnwell3D
