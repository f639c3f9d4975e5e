// The event script functions (addEvent, addEventHandler, ...) and the classes "Event" and
// "CancellableEvent".
#include "Scripting/EventHandlers.h"

#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

namespace
{

CEventHandlers* Registry(void* user)
{
    return static_cast<CEventHandlers*>(user);
}

// The event named by argument 1, or null after the error "Event '<name>' doesn't exist".
CEventType* CheckEvent(CNativeState* state, void* user)
{
    const char* name = state->CheckString(0);
    if (!name)
        return nullptr;
    CEventType* type = Registry(user)->GetEventType(name);
    if (!type)
        state->Error("Event '%s' doesn't exist", name);
    return type;
}

// addEvent(name [, argumentCount]): true when the event exists or was defined.
bool FunctionAddEvent(CNativeState* state, int, void* user)
{
    const char* name = state->CheckString(0);
    int32_t argumentCount = -1;
    if (!name || (!state->IsNull(1) && !state->CheckNumber(1, argumentCount)))
        return false;
    bool exists = Registry(user)->GetEventType(name) != nullptr;
    state->ReturnBoolean(exists || Registry(user)->CreateEventType(name, nullptr, argumentCount, true) != nullptr);
    return true;
}

// addEventHandler(name, function)
bool FunctionAddEventHandler(CNativeState* state, int, void* user)
{
    const char* name = state->CheckString(0);
    CFunction* function = name ? state->CheckFunction(1) : nullptr;
    if (!function)
        return false;
    CEventType* type = Registry(user)->GetEventType(name);
    if (!type)
    {
        Context::LogWarn("AddEventHandler: Event '%s' doesn't exist", name);
        state->ReturnBoolean(false);
        return true;
    }
    type->AddHandler(state->GetResource(), function);
    state->ReturnBoolean(true);
    return true;
}

// removeEventHandler(name [, function]): the calling resource's handlers of that event, or only
// those that are the given function. A second argument that is no function (nil included)
// removes nothing, so a mistyped variable cannot strip every handler.
bool FunctionRemoveEventHandler(CNativeState* state, int, void* user)
{
    const char* name = state->CheckString(0);
    if (!name)
        return false;
    CEventType* type = Registry(user)->GetEventType(name);
    size_t removed = 0;
    if (type && state->GetArgumentCount() < 2)
        removed = type->RemoveHandlers(state->GetResource());
    else if (type && state->GetArgument(1)->IsFunction())
        removed = type->RemoveHandlers(state->GetResource(), state->GetArgument(1)->ToFunction());
    state->ReturnBoolean(removed != 0);
    return true;
}

// bindEventHandler(name, object, function)
bool FunctionBindEventHandler(CNativeState* state, int, void* user)
{
    CEventType* type = CheckEvent(state, user);
    if (!type)
        return false;
    if (type->GetSourceArgument() < 0)
        return state->Error("Event '%s' is not bindable", type->GetName());
    CBaseObject* source = state->CheckReferenceable(1);
    CFunction* function = source ? state->CheckFunction(2) : nullptr;
    if (!function)
        return false;
    type->AddHandler(source, state->GetResource(), function);
    state->ReturnBoolean(true);
    return true;
}

// unbindEventHandler(name, object [, function]): a missing or null object removes nothing, and so
// does a third argument that is no function.
bool FunctionUnbindEventHandler(CNativeState* state, int, void* user)
{
    const char* name = state->CheckString(0);
    if (!name)
        return false;
    CEventType* type = Registry(user)->GetEventType(name);
    CArgument* object = state->GetArgument(1);
    size_t removed = 0;
    if (type && object && object->IsObject() && object->ToObject())
    {
        CBaseObject* source = object->ToObject();
        CResource* resource = state->GetResource();
        if (state->GetArgumentCount() < 3)
            removed = type->RemoveHandlersWithSource(source, resource);
        else if (state->GetArgument(2)->IsFunction())
            removed = type->RemoveHandlersWithSource(source, resource, state->GetArgument(2)->ToFunction());
    }
    state->ReturnBoolean(removed != 0);
    return true;
}

// triggerEvent(name [, source, arguments...]): cancellable; returns whether a handler prevented
// the default. The source is not passed on.
bool FunctionTriggerEvent(CNativeState* state, int, void* user)
{
    CEventType* type = CheckEvent(state, user);
    if (!type)
        return false;
    CArgument* source = state->GetArgument(1);
    if (source && !source->IsNull() && !source->IsObject())
        return state->TypeError("Instance", 1);
    CArgumentArray arguments(state->GetArgumentCount());
    for (size_t i = 2; i < state->GetArgumentCount(); ++i)
        arguments.Add(state->GetArgument(i));
    bool prevented = false;
    type->Trigger(arguments, prevented);
    state->ReturnBoolean(prevented);
    return true;
}

bool FunctionEventPreventDefault(CNativeState* state, int, void* user)
{
    CBaseObject* event = nullptr;
    if (!state->GetThis(Registry(user)->GetCancellableEventClass(), &event))
        return false;
    static_cast<CCancellableEvent*>(event)->PreventDefault();
    return true;
}

bool FunctionEventIsDefaultPrevented(CNativeState* state, int, void* user)
{
    CBaseObject* event = nullptr;
    if (!state->GetThis(Registry(user)->GetCancellableEventClass(), &event))
        return false;
    state->ReturnBoolean(static_cast<CCancellableEvent*>(event)->IsDefaultPrevented());
    return true;
}

} // namespace

void CEventHandlers::RegisterFunctions(CScripting* scripting)
{
    ReflectedNamespace* global = scripting->GetGlobal();
    m_pEventClass = global->NewClass("Event");
    m_pCancellableEventClass = global->NewClass("CancellableEvent", m_pEventClass);
    m_pCancellableEventClass->RegisterFunction("preventDefault", "t", FunctionEventPreventDefault, this);
    m_pCancellableEventClass->RegisterFunction("isDefaultPrevented", "t", FunctionEventIsDefaultPrevented, this);

    global->RegisterFunction("addEvent", "s|i", FunctionAddEvent, this);
    global->RegisterFunction("addEventHandler", "sf", FunctionAddEventHandler, this);
    global->RegisterFunction("removeEventHandler", "s", FunctionRemoveEventHandler, this);
    global->RegisterFunction("bindEventHandler", "sxf", FunctionBindEventHandler, this);
    global->RegisterFunction("unbindEventHandler", "sx", FunctionUnbindEventHandler, this);
    global->RegisterFunction("triggerEvent", "s|x*", FunctionTriggerEvent, this);
}

} // namespace Tarnwell3D
