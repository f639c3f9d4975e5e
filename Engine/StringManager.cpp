// Small string and memory helpers.
#include "Engine/StringManager.h"

#include <cstdlib>
#include <cstring>

namespace Tarnwell3D
{

size_t _strlcpy(char* dst, const char* src, size_t size)
{
    size_t length = strlen(src);
    if (size != 0)
    {
        // Leaves room for the terminator: size 4 with "hello" copies "hel" and returns 5, which
        // tells the caller the copy was cut.
        size_t copied = length < size - 1 ? length : size - 1;
        memcpy(dst, src, copied);
        dst[copied] = '\0';
    }
    // With size 0 nothing is written, but the full source length is still returned.
    return length;
}

void GFree(void* block)
{
    free(block); // free(nullptr) is already a no-op
}

bool StringManager::ToBoolean(const char* text, bool* out)
{
    if (!text)
        return false;
    // Only exact, case-sensitive matches count, so "True" or " 1" is rejected.
    if (strcmp(text, "true") == 0 || strcmp(text, "1") == 0)
    {
        *out = true;
        return true;
    }
    if (strcmp(text, "false") == 0 || strcmp(text, "0") == 0)
    {
        *out = false;
        return true;
    }
    return false;
}

} // namespace Tarnwell3D
