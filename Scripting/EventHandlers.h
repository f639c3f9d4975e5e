// The event registry: event types by name (without regard to case), the handlers attached to
// each (unbound, or bound to one source object), dispatch in order of attachment, cancellable
// dispatch, and the latent queue the main loop drains once per pass. The resource manager owns
// one. Main thread only, except AddLatentEvent, which another thread may call while it holds the
// main loop's frame lock (ProcessLatentEvents runs under that lock too).
// Handlers may be added or removed while an event is being dispatched, including by the handler
// that is running: removed handlers stop running at once but are deleted only when the
// outermost dispatch of their type has returned; added ones run from the next dispatch on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ArgumentArray.h"
#include "Scripting/Event.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

class CEventHandlers;
class CResource;
class CFileSystem;
class ReflectedClass;

class CEventHandler
{
public:
    // `resource` is null for native handlers; `source` null for an unbound handler.
    CEventHandler(CResource* resource, CBaseObject* source);
    virtual ~CEventHandler() = default;
    CEventHandler(const CEventHandler&) = delete;
    CEventHandler& operator=(const CEventHandler&) = delete;

    virtual void Execute(CEvent* event, const char* name, const CArguments& arguments) = 0;
    // Whether this handler is the given script function (removal by function).
    virtual bool IsFunction(CFunction*) const { return false; }

    CResource* GetResource() const { return m_pResource; }
    bool IsBound() const { return m_bBound; }
    // The bound object; null for an unbound handler and once a bound object is gone (a bound
    // handler whose object is gone never runs again).
    CBaseObject* GetSource() const { return m_pSource; }
    bool IsRemoved() const { return m_bRemoved; }
    void MarkRemoved() { m_bRemoved = true; }

private:
    CResource* m_pResource;
    Weak<CBaseObject> m_pSource;
    bool m_bBound;
    bool m_bRemoved = false;
};

// A script function attached as a handler. It receives the event object, then the trigger's
// arguments; its result is ignored.
class CScriptEventHandler : public CEventHandler
{
public:
    CScriptEventHandler(CResource* resource, CBaseObject* source, CFunction* function);

    void Execute(CEvent* event, const char* name, const CArguments& arguments) override;
    bool IsFunction(CFunction* function) const override;

private:
    Strong<CFunction> m_pFunction;
};

class CEventType
{
public:
    CEventType(CEventHandlers* registry, const char* name, const char* description, int argumentCount,
               bool canPreventDefault);
    ~CEventType();
    CEventType(const CEventType&) = delete;
    CEventType& operator=(const CEventType&) = delete;

    // The key of a name: CRC-32 of the name folded to lower case.
    static uint32_t GetKey(const char* name);

    const char* GetName() const { return m_Name.c_str(); }
    uint32_t GetKey() const { return m_Key; }
    const char* GetDescription() const { return m_Description.c_str(); }
    int GetArgumentCount() const { return m_iArgumentCount; }
    bool CanPreventDefault() const { return m_bCanPreventDefault; }
    // -1: the event has no source and cannot be bound.
    int GetSourceArgument() const { return m_iSourceArgument; }
    void SetSourceArgument(int index) { m_iSourceArgument = index; }
    CEventHandlers* GetRegistry() const { return m_pRegistry; }

    // Takes ownership of the handler.
    void AddHandler(CEventHandler* handler);
    void AddHandler(CResource* resource, CFunction* function);
    void AddHandler(CBaseObject* source, CResource* resource, CFunction* function);
    // Every handler of the resource (all handlers for null); returns how many.
    size_t RemoveHandlers(CResource* resource);
    // The resource's handlers that are this function; returns how many.
    size_t RemoveHandlers(CResource* resource, CFunction* function);
    // The handlers bound to `source` (and attached by `resource` when it is not null); a null
    // source removes nothing.
    size_t RemoveHandlersWithSource(CBaseObject* source, CResource* resource);
    // Of those, the ones that are this function.
    size_t RemoveHandlersWithSource(CBaseObject* source, CResource* resource, CFunction* function);
    // Handlers attached and not removed.
    size_t GetHandlerCount() const;

    // Non-cancellable dispatch with a plain CEvent; true when a handler ran.
    bool Trigger(const CArguments& arguments);
    bool Trigger();
    bool Trigger(CResource* resource, const CArguments& arguments);
    // Cancellable dispatch; `prevented` receives the final flag.
    bool Trigger(const CArguments& arguments, bool& prevented);
    bool Trigger(CResource* resource, const CArguments& arguments, bool& prevented);
    // The dispatch proper: to every handler, or to the resource's handlers only.
    bool TriggerWithEvent(CEvent* event, const CArguments& arguments);
    bool TriggerWithEvent(CResource* resource, CEvent* event, const CArguments& arguments);
    // Queue the trigger for the next main-loop pass instead (a copy of the arguments).
    void TriggerLatent(const CArguments& arguments);
    void TriggerLatent();
    void TriggerLatent(CResource* resource, const CArguments& arguments);
    void TriggerLatent(CResource* resource);

private:
    bool Dispatch(CResource* resource, bool onlyResource, CEvent* event, const CArguments& arguments);
    // Marks matching handlers removed; deletes them now unless a dispatch is running.
    template <typename TMatch> size_t RemoveMatching(TMatch matches);
    void Compact();

    CEventHandlers* m_pRegistry;
    std::string m_Name;
    uint32_t m_Key;
    std::string m_Description;
    int m_iArgumentCount;
    bool m_bCanPreventDefault;
    int m_iSourceArgument = -1;
    std::vector<std::unique_ptr<CEventHandler>> m_Handlers;
    unsigned m_DispatchDepth = 0;
};

// One queued trigger.
struct CLatentEvent
{
    CLatentEvent(CEventType* type, CResource* resource, const CArguments* arguments);

    CEventType* m_pType;
    CResource* m_pResource; // only its handlers run; null for all
    bool m_bHold = false;   // while set, the entry stays queued
    CArgumentArray m_Arguments;
};

class CEventHandlers
{
public:
    CEventHandlers() = default;
    ~CEventHandlers();
    CEventHandlers(const CEventHandlers&) = delete;
    CEventHandlers& operator=(const CEventHandlers&) = delete;

    // A new type, or null (nothing added) when one of that name exists. The description may be null.
    CEventType* CreateEventType(const char* name, const char* description, int argumentCount, bool canPreventDefault);
    // Takes ownership; false (the type is deleted) when the name is taken.
    bool AddEventType(CEventType* type);
    CEventType* GetEventType(const char* name) const;
    CEventType* GetEventType(uint32_t key) const;

    void RemoveHandlers();
    // Every handler the resource attached, in every type; returns how many.
    size_t RemoveHandlers(CResource* resource);
    size_t RemoveHandlers(const char* name, CResource* resource);
    // Bound handlers of the object in every type (a destroyed element calls this).
    size_t RemoveHandlersWithSource(CBaseObject* source, CResource* resource);
    size_t RemoveHandlersWithSource(const char* name, CBaseObject* source, CResource* resource);

    // Takes ownership of the entry.
    void AddLatentEvent(CLatentEvent* event);
    // Runs the queued triggers (those queued meanwhile wait for the next pass).
    void ProcessLatentEvents();
    size_t GetLatentEventCount() const { return m_LatentEvents.size(); }

    // The classes "Event" and "CancellableEvent" and the event script functions.
    void RegisterFunctions(CScripting* scripting);
    ReflectedClass* GetEventClass() const { return m_pEventClass; }
    ReflectedClass* GetCancellableEventClass() const { return m_pCancellableEventClass; }
    // Writes "EventTypes.xml" of the documentation dump (RegistryDumps.cpp); false when it could not
    // be written.
    bool DebugDump(CFileSystem* fileSystem) const;

private:
    std::unordered_map<uint32_t, std::unique_ptr<CEventType>> m_EventTypes;
    std::vector<std::unique_ptr<CLatentEvent>> m_LatentEvents;
    ReflectedClass* m_pEventClass = nullptr;
    ReflectedClass* m_pCancellableEventClass = nullptr;
};

} // namespace Tarnwell3D
