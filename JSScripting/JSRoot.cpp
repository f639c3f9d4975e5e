// Persistent roots that survive the engine shutting down before them.
#include "JSScripting/JSRoot.h"

#include "JSScripting/JSScripting.h"

namespace Tarnwell3D
{

void CJSRoot::Set(CJSScripting* vm, JS::HandleValue value)
{
    // Same engine: only the value changes, and the registration stays.
    if (m_pRoot && m_pVM == vm)
    {
        m_pRoot->set(value);
        return;
    }
    // Unregisters from any previous engine before registering with the new one.
    Clear();
    m_pVM = vm;
    m_pRoot = std::make_unique<JS::PersistentRootedValue>(vm->GetContext(), value);
    vm->AddRoot(this);
}

void CJSRoot::Set(CJSScripting* vm, JSObject* object)
{
    JS::RootedValue value(vm->GetContext(), object ? JS::ObjectValue(*object) : JS::UndefinedValue());
    Set(vm, value);
}

void CJSRoot::Clear()
{
    if (m_pVM)
        m_pVM->RemoveRoot(this);
    m_pVM = nullptr;
    m_pRoot.reset();
}

void CJSRoot::Detach()
{
    // No RemoveRoot: the engine's destructor clears its root set itself after detaching each root.
    m_pRoot.reset();
    m_pVM = nullptr;
}

CArgument* CArgumentJSValue::Clone() const
{
    CArgumentJSValue* copy = new CArgumentJSValue();
    // Without an engine the copy stays empty, and its Get yields undefined.
    if (CJSScripting* vm = m_Root.GetVM())
    {
        JS::RootedValue value(vm->GetContext(), m_Root.Get());
        copy->m_Root.Set(vm, value);
    }
    return copy;
}

} // namespace Tarnwell3D
