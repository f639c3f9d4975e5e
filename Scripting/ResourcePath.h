// Checks on the paths and names that a resource's meta.xml names. Everything a meta.xml lists must
// stay inside its own resource, whatever the host or the archive would make of the text. Stateless;
// any thread.
#pragma once

#include <cstddef>

namespace Tarnwell3D
{

// True when the first length bytes of path are a relative path inside the resource: not empty, no
// leading "/", no ".." component, no zero byte and no backslash (a separator on other hosts and in
// archives made there).
bool IsResourceRelativePath(const char* pszPath, size_t Length);

// True when the text can name a resource: what IsResourceRelativePath accepts, without any "/".
bool IsResourceName(const char* pszName, size_t Length);

} // namespace Tarnwell3D
