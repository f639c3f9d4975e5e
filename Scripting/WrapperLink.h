// What a script wrapper (a Lua userdata, a JavaScript object, a Squirrel instance) holds of its
// native object. The wrapper keeps the object alive with one counted reference for as long as the
// wrapper lives, and reads it through a weak slot. An element removed from the world clears its
// weak slots while still referenced: scripts then see it gone, and the wrapper's finaliser still
// gives its counted reference back through the held slot. An object destroyed by force clears
// both, and the finaliser then touches nothing. Main thread only.
#pragma once

#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class CWrapperLink
{
public:
    explicit CWrapperLink(CBaseObject* object) : m_pObject(object), m_pHeld(object)
    {
        object->AddRef();
        object->CreateReference(&m_pObject);
        object->CreateHeldReference(&m_pHeld);
    }
    ~CWrapperLink() { Unlink(); }
    CWrapperLink(const CWrapperLink&) = delete;
    CWrapperLink& operator=(const CWrapperLink&) = delete;

    // The object, or null once it has been destroyed or the link dropped.
    CBaseObject* Get() const { return m_pObject; }
    // The object the link keeps alive, destroyed or not: for the binding's own bookkeeping only.
    CBaseObject* Held() const { return m_pHeld; }

    // Drops the slot and the reference; the last release may run the object's destructor.
    void Unlink()
    {
        if (m_pObject)
            m_pObject->RemoveReference(&m_pObject);
        m_pObject = nullptr;
        if (CBaseObject* held = m_pHeld)
        {
            held->RemoveHeldReference(&m_pHeld);
            m_pHeld = nullptr;
            held->Release();
        }
    }

private:
    CBaseObject* m_pObject; // registered as a weak slot of the object
    CBaseObject* m_pHeld;   // the counted reference, registered as a held slot
};

} // namespace Tarnwell3D
