// The objects an event's handlers receive: CEvent (its type) and CCancellableEvent (plus the
// default-prevented flag). Each trigger makes a fresh one; a handler that keeps it sees the final
// flag. Reference-counted like every script-visible object; main thread only.
#pragma once

#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class CEventType;

class CEvent : public CBaseObject
{
public:
    // The type is borrowed: event types live as long as their registry.
    CEvent(CEventType* type, ReflectedClass* reflectedClass) : m_pType(type) { SetReflectedClass(reflectedClass); }

    CEventType* GetType() const { return m_pType; }

private:
    CEventType* m_pType;
};

class CCancellableEvent : public CEvent
{
public:
    using CEvent::CEvent;

    void PreventDefault() { m_bDefaultPrevented = true; }
    bool IsDefaultPrevented() const { return m_bDefaultPrevented; }

private:
    bool m_bDefaultPrevented = false;
};

} // namespace Tarnwell3D
