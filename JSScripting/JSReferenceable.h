// The link between native objects and their JavaScript wrappers. A wrapper holds one counted
// reference to its object through a CJSWrapperData (read through a weak slot, so a destroyed
// element leaves a wrapper that fails its calls). CJSReferenceable is the
// object's JavaScript record: the weak pointer to its one wrapper, so the same wrapper comes back
// while it lives. Wrapper finalisers only queue their data; the engine releases the objects after
// the collection (CJSScripting::ReleaseFinalised). Main thread only.
#pragma once

#include <jsapi.h>

#include "Engine/TarnwellReference.h"
#include "Scripting/WrapperLink.h"

namespace Tarnwell3D
{

class CJSScripting;

struct CJSWrapperData
{
    CJSWrapperData(CBaseObject* object, CJSScripting* vm) : m_Link(object), m_pVM(vm) {}

    CWrapperLink m_Link;
    CJSScripting* m_pVM;
};

class CJSReferenceable : public IUserData
{
public:
    explicit CJSReferenceable(CJSScripting* vm);
    ~CJSReferenceable() override;

    // The object's record, or null when it has none or one of an engine that has shut down.
    static CJSReferenceable* Get(CBaseObject* object, CJSScripting* vm);

    // The live wrapper, or null (never made, or collected).
    JSObject* GetWrapper() const { return m_Wrapper; }
    void SetWrapper(JSObject* wrapper) { m_Wrapper = wrapper; }
    CJSScripting* GetVM() const { return m_pVM; }
    // After a collection: the wrapper's new address, or null when it died.
    void UpdateAfterCollection(JSTracer* tracer);
    // The engine is shutting down (its context still exists): forget it.
    void Detach();

private:
    CJSScripting* m_pVM;
    JS::Heap<JSObject*> m_Wrapper;
};

} // namespace Tarnwell3D
