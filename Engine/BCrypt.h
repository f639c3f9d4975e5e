// bcrypt, the Blowfish-based password scheme of OpenBSD, through the system's libxcrypt. Texts have
// the form "$2a$" cost "$" salt(22) cipher(31). Free of shared state: any thread may call these, each
// call costs one full key expansion (2^cost rounds).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnwell3D
{
namespace BCrypt
{

constexpr size_t kSaltSize = 30;     // "$2a$10$", 22 salt characters and the terminating zero
constexpr size_t kResultSize = 61;   // a whole bcrypt text and the terminating zero
constexpr size_t kMaxKeyLength = 72; // Blowfish's key schedule reads no further into a password

// The parts of a salt text or a whole bcrypt text.
struct tSetting
{
    char m_cVersion;      // the version digit, '2' or below
    char m_cMinor;        // 'a', or 0 for version "2" without a minor letter
    unsigned m_uiCost;    // log2 of the rounds, 4 to 31
    const char* m_szSalt; // the first of at least 22 salt characters, inside the parsed text
};

// Reads "$" version [minor] "$" two-digit cost "$" and at least 22 salt characters. Returns false for
// anything else: a version above '2', a minor other than 'a', a cost outside 4..31, a short salt.
bool ParseSetting(const char* text, tSetting& setting);

// Writes into `salt` (kSaltSize characters) "$2a$", `logRounds` as "%2.2u$" (kept within 4..31) and the
// 16 bytes at `random` in bcrypt's base-64. Returns false, with `salt` empty, if that fails.
bool bcrypt_gensalt(uint8_t logRounds, const uint8_t random[16], char* salt);

// Writes into `result` (kResultSize characters) the bcrypt text of `key` under `salt`, which may be a
// whole earlier bcrypt text: only its version, cost and first 22 salt characters are read. Only the
// first 72 bytes of `key` count. Version "2a" is the only one computed; for any other or a malformed
// salt the result is ":" and the function returns false.
bool bcrypt(const char* key, const char* salt, char* result);

} // namespace BCrypt
} // namespace Tarnwell3D
