// Checks that keep every path a meta.xml names inside its own resource.
#include "Scripting/ResourcePath.h"

#include <cstring>

namespace Tarnwell3D
{

bool IsResourceRelativePath(const char* pszPath, size_t Length)
{
    if (pszPath == nullptr || Length == 0 || pszPath[0] == '/')
        return false;
    if (memchr(pszPath, '\0', Length) != nullptr || memchr(pszPath, '\\', Length) != nullptr)
        return false;
    size_t Start = 0;
    // Letting i reach Length treats the end of the text as one more separator, so the last
    // component is checked too: for "a/..", at i = 4 the component from 2 has two dots and is
    // refused.
    for (size_t i = 0; i <= Length; ++i)
    {
        if (i < Length && pszPath[i] != '/')
            continue;
        // Only a component of exactly two dots is refused; "...", "a..b" and empty components as
        // in "a//b" pass.
        if (i - Start == 2 && pszPath[Start] == '.' && pszPath[Start + 1] == '.')
            return false;
        Start = i + 1;
    }
    return true;
}

bool IsResourceName(const char* pszName, size_t Length)
{
    return IsResourceRelativePath(pszName, Length) && memchr(pszName, '/', Length) == nullptr;
}

} // namespace Tarnwell3D
