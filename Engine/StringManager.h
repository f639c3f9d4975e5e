// Small string and memory helpers used throughout the engine. All are stateless and may be
// called from any thread.
#pragma once

#include <cstddef>

namespace Tarnwell3D
{

// Copies at most size - 1 characters and terminates dst when size is not zero.
// Returns the length of src (a result >= size means the copy was cut).
size_t _strlcpy(char* dst, const char* src, size_t size);

// Frees a block from malloc/realloc; null is ignored.
void GFree(void* block);

class StringManager
{
public:
    // "true"/"1" give true, "false"/"0" give false; anything else (or null) returns false and
    // leaves *out untouched.
    static bool ToBoolean(const char* text, bool* out);
};

} // namespace Tarnwell3D
