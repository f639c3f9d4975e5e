// CElementEvents: creating the stream and destroy event types, bound by their element, and
// triggering them so that a handler may keep an element from streaming.
#include "Server/World/ElementEvents.h"

#include "Scripting/EventHandlers.h"

using namespace Tarnwell3D;

namespace
{
CEventType* CreateBoundType(CEventHandlers& registry, const char* name, const char* description, int arguments)
{
    CEventType* type = registry.CreateEventType(name, description, arguments, true);
    if (type)
        type->SetSourceArgument(0); // handlers can be bound to one element
    return type;
}

// True when no handler prevented the default.
bool Allowed(CEventType* type, CNetObject* object, CNetMachine* machine)
{
    if (!type)
        return true;
    CArgumentArray arguments;
    arguments.AddObject(object);
    if (machine)
        arguments.AddObject(machine);
    bool prevented = false;
    type->Trigger(arguments, prevented);
    return !prevented;
}
} // namespace

CElementEvents::CElementEvents(CEventHandlers& registry)
    : m_Registry(registry),
      m_pStreamIn(CreateBoundType(registry, "OnElementStreamIn", "Called when an element is about to stream in", 2)),
      m_pStreamOut(CreateBoundType(registry, "OnElementStreamOut", "Called when an element is about to stream out", 2)),
      m_pDestroy(CreateBoundType(registry, "OnElementDestroy", "Called when an element is about to be destroyed", 1))
{
}

bool CElementEvents::OnElementStreamIn(CNetObject* object, CNetMachine* machine)
{
    return Allowed(m_pStreamIn, object, machine);
}

bool CElementEvents::OnElementStreamOut(CNetObject* object, CNetMachine* machine)
{
    return Allowed(m_pStreamOut, object, machine);
}

bool CElementEvents::OnElementDestroy(CNetObject* object)
{
    return Allowed(m_pDestroy, object, nullptr);
}

void CElementEvents::OnElementRemoved(CNetObject* object)
{
    m_Registry.RemoveHandlersWithSource(object, nullptr);
}
