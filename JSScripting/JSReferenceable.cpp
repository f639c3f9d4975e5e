// JavaScript records of native objects.
#include "JSScripting/JSReferenceable.h"

#include "JSScripting/JSScripting.h"

namespace Tarnwell3D
{

CJSReferenceable::CJSReferenceable(CJSScripting* vm) : m_pVM(vm)
{
    m_pVM->AddRecord(this);
}

CJSReferenceable::~CJSReferenceable()
{
    if (m_pVM)
        m_pVM->RemoveRecord(this);
}

CJSReferenceable* CJSReferenceable::Get(CBaseObject* object, CJSScripting* vm)
{
    auto* record = static_cast<CJSReferenceable*>(object->GetJSScriptReference());
    return record && record->m_pVM == vm ? record : nullptr;
}

void CJSReferenceable::UpdateAfterCollection(JSTracer* tracer)
{
    if (m_Wrapper.unbarrieredGet()) // the engine does not accept a null pointer here
        JS_UpdateWeakPointerAfterGC(tracer, &m_Wrapper);
}

void CJSReferenceable::Detach()
{
    m_Wrapper = nullptr;
    m_pVM = nullptr;
}

} // namespace Tarnwell3D
