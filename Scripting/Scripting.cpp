// The facade's engine table and the parts of the reflection tree it owns itself.
#include "Scripting/Scripting.h"

#include <cstring>

#include "Engine/CRC32.h"
#include "Engine/ObjectInterface.h"
#include "Scripting/InlineFunction.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

CScripting::CScripting(Context* context) : m_pContext(context)
{
    // Both namespaces are created inside m_Global, so these pointers stay usable until
    // m_Global.Clear() runs in the destructor.
    m_pReflection = m_Global.AddNamespace("reflection");
    m_pModule = m_Global.AddNamespace("module");
    m_pFunctionClass = m_pReflection->NewClass("Function");
    RegisterReflectionFunctions();
    SetFunctionInterfaceFactory(&CFunctionInterface::Create);
}

CScripting::~CScripting()
{
    // Engines are deleted first, in reverse order of AddVM, while the reflection tree they
    // published is still whole.
    while (m_VMCount > 0)
        delete m_rgVMs[--m_VMCount].m_pVM;
    m_Global.Clear();
}

uint32_t CScripting::GetVMId(const char* name)
{
    // A null name is hashed as zero bytes, so it gets the same id as an empty name.
    return CRC32Hash::GetHash(name, name ? strlen(name) : 0, false);
}

bool CScripting::AddVM(uint32_t id, CScriptingVM* vm)
{
    // The capacity check comes last, so a null or duplicate engine is refused quietly and only a
    // full table trips the assertion.
    if (!vm || GetVM(id) || !GASSERT(m_VMCount < ARRAY_COUNT(m_rgVMs)))
        return false;
    m_rgVMs[m_VMCount++] = {id, vm};
    return true;
}

CScriptingVM* CScripting::GetVM(uint32_t id) const
{
    // AddVM keeps ids unique, so the first match found is the only one.
    for (size_t i = 0; i < m_VMCount; ++i)
        if (m_rgVMs[i].m_Id == id)
            return m_rgVMs[i].m_pVM;
    return nullptr;
}

bool CScripting::DefineAllClasses()
{
    for (size_t i = 0; i < m_VMCount; ++i)
        if (!m_rgVMs[i].m_pVM->DefineClasses())
            return false;
    return true;
}

void CScripting::CollectGarbage()
{
    for (size_t i = 0; i < m_VMCount; ++i)
        m_rgVMs[i].m_pVM->CollectGarbage();
}

CFunction::CFunction(CScripting* scripting) : m_pScripting(scripting)
{
    SetReflectedClass(scripting ? scripting->GetFunctionClass() : nullptr);
}

} // namespace Tarnwell3D
