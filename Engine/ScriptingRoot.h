// tScriptingRoot: the scripting facade that runs a native call, as the engine sees it: an opaque
// handle handed on to natives, and the reflection root that holds the well-known classes (streams,
// vectors, matrices). The engine never looks inside the facade; the facade's caller hands over its
// root when the record is made, so no engine file depends on the scripting layer.
// A plain value; the facade must outlive every record made from it.
#pragma once

#include <cstddef>

namespace Tarnwell3D
{

class CScripting;
class ReflectedNamespace;

struct tScriptingRoot
{
    tScriptingRoot(std::nullptr_t = nullptr) {}
    tScriptingRoot(CScripting* scripting, ReflectedNamespace* global) : m_pScripting(scripting), m_pGlobal(global) {}
    // Built where the facade's type is complete (any file above the engine that holds one), so
    // call sites pass their CScripting* as before.
    template <typename Facade>
    tScriptingRoot(Facade* scripting) : m_pScripting(scripting), m_pGlobal(scripting ? scripting->GetGlobal() : nullptr)
    {
    }

    CScripting* m_pScripting = nullptr;
    ReflectedNamespace* m_pGlobal = nullptr; // null when there is no facade (engine-only callers)
};

} // namespace Tarnwell3D
