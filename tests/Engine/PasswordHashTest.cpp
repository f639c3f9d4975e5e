/*
 * Checks bcrypt and the tagged password records built on it. Published known answers must come out
 * exactly. Malformed records must never verify. Salt generation must clamp the cost. Stored
 * records have a fixed shape and a fresh salt each time, and only the first 72 bytes of a password
 * count. A record is the tag "b" followed by bcrypt text, so the tests make records by prefixing
 * "b" to published answers. When hashing cannot finish, HashPassword writes kFailedPasswordRecord,
 * which verifies nothing. The last tests drive CSecurePassword through set, verify and reset.
 */
#include "Engine/BCrypt.h"
#include "Engine/PasswordHash.h"
#include "Engine/SecurePassword.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Tarnwell3D;

namespace
{

// A published case: its name, the password, and the full bcrypt text, which also supplies version,
// cost and salt.
struct KnownAnswer
{
    const char* name;
    const char* password;
    const char* text;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const KnownAnswer& c, std::ostream* os)
{
    *os << c.name;
}

// Published "$2a$" answers of the Openwall and OpenBSD test suites, at cost 5.
const KnownAnswer kKnownAnswers[] = {
    {"Empty", "", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.7uG0VCzI2bS7j6ymqJi9CdcdxiRTWNy"},
    {"UU", "U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"},
    {"UUU", "U*U*", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.VGOzA784oUp/Z0DY336zx7pLYAy0lwK"},
    {"UUUU", "U*U*U", "$2a$05$XXXXXXXXXXXXXXXXXXXXXOAcXxm9kjPGEMsLznoKqmqw7tc8WCx4a"},
    {"Past72Ignored",
     "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789chars after 72 are ignored",
     "$2a$05$abcdefghijklmnopqrstuu5s2v8.iXieOjg/.AySBTTZIIVFJeBui"},
};

std::string AnswerName(const testing::TestParamInfo<KnownAnswer>& info)
{
    return info.param.name;
}

class BCryptKnownAnswerTest : public testing::TestWithParam<KnownAnswer>
{
};

TEST_P(BCryptKnownAnswerTest, ComputesThePublishedText)
{
    const KnownAnswer& c = GetParam();
    char result[BCrypt::kResultSize];
    ASSERT_TRUE(BCrypt::bcrypt(c.password, c.text, result)); // a whole earlier text serves as the salt
    // The same cost and salt are reused, so the recomputed text must match the published one byte
    // for byte.
    EXPECT_STREQ(result, c.text);
}

TEST_P(BCryptKnownAnswerTest, RecordVerifiesOnlyItsPassword)
{
    const KnownAnswer& c = GetParam();
    // A record is the one-byte tag "b" followed by the bcrypt text.
    std::string record = std::string("b") + c.text;
    EXPECT_TRUE(VerifyPassword(c.password, record.c_str()));
    EXPECT_FALSE(VerifyPassword((std::string("x") + c.password).c_str(), record.c_str()));
    // Passing the stored text itself as the password must fail, so verification cannot be an
    // equality check against the record.
    EXPECT_FALSE(VerifyPassword(c.text, record.c_str()));
    EXPECT_FALSE(VerifyPassword(c.password, c.text)); // without the scheme tag
}

INSTANTIATE_TEST_SUITE_P(Published, BCryptKnownAnswerTest, testing::ValuesIn(kKnownAnswers), AnswerName);

struct BadRecord
{
    const char* name;
    const char* record;
    bool saltRefused; // bcrypt itself refuses the text after the tag as a salt
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BadRecord& c, std::ostream* os)
{
    *os << c.name;
}

// Rows whose saltRefused is false are rejected without bcrypt refusing a salt. Null, empty and
// wrong-tag records fail on the tag. CipherCut and CipherLonger carry a well-formed salt, so only
// the comparison with their altered stored text rejects them.
const BadRecord kBadRecords[] = {
    {"Null", nullptr, false},
    {"Empty", "", false},
    {"TagOnly", "b", true},
    {"NoTag", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"WrongTag", "x$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", false},
    {"FailedRecord", kFailedPasswordRecord, true},
    {"VersionAboveTwo", "b$3a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"OtherMinor", "b$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"VersionTwoNotComputed", "b$2$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"CostAbove31", "b$2a$32$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"CostBelow4", "b$2a$03$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"CostNotDigits", "b$2a$0x$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"NoDollarAfterCost", "b$2a$05CCCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"SaltOf21", "b$2a$05$CCCCCCCCCCCCCCCCCCCCC", true},
    {"SaltOutsideAlphabet", "b$2a$05$CCCCCCCCCC!CCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", true},
    {"CipherCut", "b$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOe", false},
    {"CipherLonger", "b$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeWW", false},
};

class BadRecordTest : public testing::TestWithParam<BadRecord>
{
};

TEST_P(BadRecordTest, NeverVerifies)
{
    const BadRecord& c = GetParam();
    EXPECT_FALSE(VerifyPassword("U*U", c.record));
    EXPECT_FALSE(VerifyPassword("", c.record));
}

TEST_P(BadRecordTest, RefusedSaltGivesColon)
{
    const BadRecord& c = GetParam();
    if (!c.saltRefused)
        return;
    char result[BCrypt::kResultSize];
    // Adding one skips the tag byte, so bcrypt receives exactly the text a record stores after
    // "b".
    EXPECT_FALSE(BCrypt::bcrypt("U*U", c.record + 1, result));
    // On refusal bcrypt still writes ":" into the result, so no partial hash is left behind to
    // compare against.
    EXPECT_STREQ(result, ":");
}

INSTANTIATE_TEST_SUITE_P(Malformed, BadRecordTest, testing::ValuesIn(kBadRecords),
                         [](const testing::TestParamInfo<BadRecord>& info) { return info.param.name; });

TEST(BCryptTest, GensaltWritesVersionCostAndEncodedBytes)
{
    // Sixteen zero bytes encode to 22 '.' characters, which makes the expected salt text fixed.
    const uint8_t zeros[16] = {};
    char salt[BCrypt::kSaltSize];
    ASSERT_TRUE(BCrypt::bcrypt_gensalt(10, zeros, salt));
    EXPECT_STREQ(salt, "$2a$10$......................");
    ASSERT_TRUE(BCrypt::bcrypt_gensalt(2, zeros, salt)); // kept within 4..31
    EXPECT_STREQ(salt, "$2a$04$......................");
    // A cost above the range is lowered to 31.
    ASSERT_TRUE(BCrypt::bcrypt_gensalt(40, zeros, salt));
    EXPECT_STREQ(salt, "$2a$31$......................");
}

TEST(PasswordHashTest, RecordHasTagVersionCostAndLength)
{
    char record[256];
    size_t length = 0;
    ASSERT_TRUE(HashPassword("secret", record, sizeof(record), &length));
    // The 61 bytes are 1 for the tag plus 60 of bcrypt text: 7 for "$2a$10$", 22 of salt and 31 of
    // hash.
    EXPECT_EQ(length, 61u);
    EXPECT_EQ(strlen(record), 61u);
    // Records are made with version 2a at cost 10.
    EXPECT_EQ(strncmp(record, "b$2a$10$", 8), 0);
    EXPECT_TRUE(VerifyPassword("secret", record));
    EXPECT_FALSE(VerifyPassword("Secret", record));
    EXPECT_FALSE(VerifyPassword("", record));
    EXPECT_FALSE(VerifyPassword(nullptr, record));
}

TEST(PasswordHashTest, FreshSaltEachTime)
{
    char first[256], second[256];
    size_t length = 0;
    ASSERT_TRUE(HashPassword("secret", first, sizeof(first), &length));
    ASSERT_TRUE(HashPassword("secret", second, sizeof(second), &length));
    EXPECT_STRNE(first, second);
    EXPECT_TRUE(VerifyPassword("secret", first));
    EXPECT_TRUE(VerifyPassword("secret", second));
}

TEST(PasswordHashTest, OnlyTheFirst72BytesCount)
{
    const std::string prefix(72, 'k');
    const std::string longPassword = prefix + std::string(228, 'z'); // 300 bytes: a length that wraps in 8 bits
    char record[256];
    size_t length = 0;
    ASSERT_TRUE(HashPassword(longPassword.c_str(), record, sizeof(record), &length));
    EXPECT_TRUE(VerifyPassword(prefix.c_str(), record));
    EXPECT_TRUE(VerifyPassword((prefix + "other tail").c_str(), record));
    // Dropping the 72nd byte changes the hash, so exactly 72 bytes take part.
    EXPECT_FALSE(VerifyPassword(prefix.substr(0, 71).c_str(), record));
    EXPECT_FALSE(VerifyPassword(longPassword.substr(0, 44).c_str(), record)); // 300 mod 256
    // Together with 44, this checks that the 300-byte length is not reduced to 8 bits, where 300
    // becomes 44.
    EXPECT_FALSE(VerifyPassword(longPassword.substr(0, 45).c_str(), record));
}

TEST(PasswordHashTest, TooSmallBufferGivesARecordThatVerifiesNothing)
{
    char record[16];
    // Length starts at a value it cannot end with, so the test sees that it is rewritten to the
    // failure record's length.
    size_t length = 99;
    EXPECT_FALSE(HashPassword("secret", record, sizeof(record), &length));
    EXPECT_STREQ(record, kFailedPasswordRecord);
    EXPECT_EQ(length, strlen(kFailedPasswordRecord));
    EXPECT_FALSE(VerifyPassword("secret", record));
}

// A random source that always fails, standing in for exhausted or unavailable randomness.
bool FailingRandomSource(void*, size_t)
{
    return false;
}

TEST(PasswordHashTest, NoRandomnessGivesARecordThatVerifiesNothing)
{
    char record[256];
    size_t length = 0;
    EXPECT_FALSE(HashPassword("secret", record, sizeof(record), &length, &FailingRandomSource));
    EXPECT_STREQ(record, kFailedPasswordRecord);
    EXPECT_EQ(length, strlen(kFailedPasswordRecord));
    // Short guesses, including the empty string, must not match the failure record.
    for (const char* attempt : {"secret", "", "*", "b*"})
        EXPECT_FALSE(VerifyPassword(attempt, record)) << attempt;
}

TEST(SecurePasswordTest, UnsetPasswordVerifiesNothing)
{
    CSecurePassword password;
    EXPECT_FALSE(password.HasPassword());
    EXPECT_FALSE(password.Verify(""));
    // An empty password counts as no password, and so does null.
    password.SetPassword("");
    EXPECT_FALSE(password.HasPassword());
    EXPECT_FALSE(password.Verify(""));
    password.SetPassword(nullptr);
    EXPECT_FALSE(password.HasPassword());
    EXPECT_FALSE(password.Verify(nullptr));
}

TEST(SecurePasswordTest, SetVerifyReset)
{
    CSecurePassword password;
    password.SetPassword("hunter2");
    EXPECT_TRUE(password.HasPassword());
    EXPECT_TRUE(password.Verify("hunter2"));
    EXPECT_FALSE(password.Verify("hunter3"));
    EXPECT_FALSE(password.Verify(nullptr));
    password.SetPassword("other");
    EXPECT_FALSE(password.Verify("hunter2"));
    EXPECT_TRUE(password.Verify("other"));
    // Reset drops the stored record, after which nothing verifies.
    password.Reset();
    EXPECT_FALSE(password.HasPassword());
    EXPECT_FALSE(password.Verify("other"));
}

} // namespace
