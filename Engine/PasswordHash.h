// Password records: the scheme tag 'b' followed by a bcrypt text. The server keeps the connection and
// remote-console passwords only in this form. Free of shared state: any thread may call these; each call
// costs one bcrypt run at cost 10.
#pragma once

#include "Engine/RandomBytes.h"

#include <cstddef>

namespace Tarnwell3D
{

constexpr size_t kPasswordRecordSize = 62;     // 'b', a 60-character bcrypt text and the terminating zero
constexpr char kFailedPasswordRecord[] = "b*"; // stored when no salt could be drawn; verifies nothing

// Fills the buffer with unpredictable bytes, or returns false.
using RandomSource = bool (*)(void* buffer, size_t count);

// Writes the record of `password` (null counts as empty) into `out`: 'b' and its bcrypt text under a
// fresh salt of 16 bytes from `random` at cost 10, and sets `*outLength` to the record's length.
// REQUIRES: outSize is at least kPasswordRecordSize. When `random` fails, or on misuse, logs an error,
// writes kFailedPasswordRecord (if it fits) and returns false: the record then verifies no password.
bool HashPassword(const char* password, char* out, size_t outSize, size_t* outLength,
                  RandomSource random = &MathUtil::GenerateRandomBytes);

// True when `stored` is a well-formed record and `password` (null counts as empty) is the password
// it was made from. The comparison takes the same time wherever the texts differ.
bool VerifyPassword(const char* password, const char* stored);

} // namespace Tarnwell3D
