// Event types, their handlers, dispatch and the latent queue.
#include "Scripting/EventHandlers.h"

#include <algorithm>
#include <cstring>

#include "Engine/CRC32.h"
#include "Engine/Context.h"
#include "Scripting/ResourceUsage.h"

namespace Tarnwell3D
{

// m_bBound is fixed here from whether a source was given, so a bound handler stays bound after its
// weak source expires. Dispatch then compares a null GetSource() against the trigger's source,
// which never matches, so such a handler never runs again.
CEventHandler::CEventHandler(CResource* resource, CBaseObject* source)
    : m_pResource(resource), m_pSource(source), m_bBound(source != nullptr)
{
}

CScriptEventHandler::CScriptEventHandler(CResource* resource, CBaseObject* source, CFunction* function)
    : CEventHandler(resource, source), m_pFunction(function)
{
}

void CScriptEventHandler::Execute(CEvent* event, const char* name, const CArguments& arguments)
{
    // The capacity is one more than the trigger's arguments because the event object goes first. A
    // trigger with two arguments calls the function with three: event, first, second.
    CArgumentArray callArguments(arguments.GetCount() + 1);
    callArguments.AddObject(event);
    for (const CArgument* argument : arguments)
        callArguments.Add(argument);
    // The scope object lives until Execute returns, so the whole call runs inside it, tagged with
    // the resource, the category "event" and the event's name.
    CResourceUsageScope usage(GetResource(), "event", name, m_pFunction.Get());
    m_pFunction->Call(callArguments, nullptr); // a throwing handler was reported by its engine
}

bool CScriptEventHandler::IsFunction(CFunction* function) const
{
    // A null function matches no handler, so removal by function with null removes nothing.
    return function && m_pFunction->IsSameFunction(function);
}

// A null name or description is stored as an empty string. The key is taken from the raw pointer,
// which GetKey accepts as null.
CEventType::CEventType(CEventHandlers* registry, const char* name, const char* description, int argumentCount,
                       bool canPreventDefault)
    : m_pRegistry(registry), m_Name(name ? name : ""), m_Key(GetKey(name)),
      m_Description(description ? description : ""), m_iArgumentCount(argumentCount),
      m_bCanPreventDefault(canPreventDefault)
{
}

CEventType::~CEventType() = default;

uint32_t CEventType::GetKey(const char* name)
{
    return CRC32Hash::GetHash(name, name ? strlen(name) : 0, true);
}

void CEventType::AddHandler(CEventHandler* handler)
{
    // GASSERT yields its condition, so a null handler is dropped. Otherwise the vector's
    // unique_ptr owns the handler from here on.
    if (GASSERT(handler))
        m_Handlers.emplace_back(handler);
}

void CEventType::AddHandler(CResource* resource, CFunction* function)
{
    // A null source makes the handler unbound, so it runs for every dispatch of this type.
    AddHandler(new CScriptEventHandler(resource, nullptr, function));
}

void CEventType::AddHandler(CBaseObject* source, CResource* resource, CFunction* function)
{
    AddHandler(new CScriptEventHandler(resource, source, function));
}

// Handlers already marked are skipped so they are not counted twice. Removing one function twice
// during a dispatch returns 1, then 0.
template <typename TMatch> size_t CEventType::RemoveMatching(TMatch matches)
{
    size_t removed = 0;
    for (const std::unique_ptr<CEventHandler>& handler : m_Handlers)
    {
        if (!handler->IsRemoved() && matches(*handler))
        {
            handler->MarkRemoved();
            ++removed;
        }
    }
    // Compact only when no dispatch is running, because Dispatch reads the handlers by index and
    // holds raw pointers to them.
    if (removed && m_DispatchDepth == 0)
        Compact();
    return removed;
}

void CEventType::Compact()
{
    // erase/remove_if keeps the survivors in their order, so dispatch stays in order of
    // attachment.
    m_Handlers.erase(std::remove_if(m_Handlers.begin(), m_Handlers.end(),
                                    [](const std::unique_ptr<CEventHandler>& handler) { return handler->IsRemoved(); }),
                     m_Handlers.end());
}

size_t CEventType::RemoveHandlers(CResource* resource)
{
    // A null resource matches every handler, native ones included;
    // CEventHandlers::RemoveHandlers() depends on this.
    return RemoveMatching([resource](const CEventHandler& handler)
                          { return !resource || handler.GetResource() == resource; });
}

size_t CEventType::RemoveHandlers(CResource* resource, CFunction* function)
{
    if (!function)
        return 0;
    return RemoveMatching([resource, function](const CEventHandler& handler)
                          { return handler.GetResource() == resource && handler.IsFunction(function); });
}

size_t CEventType::RemoveHandlersWithSource(CBaseObject* source, CResource* resource)
{
    // Without this check, a null source would match every unbound handler, since their GetSource()
    // is null too.
    if (!source)
        return 0;
    return RemoveMatching(
        [source, resource](const CEventHandler& handler)
        { return handler.GetSource() == source && (!resource || handler.GetResource() == resource); });
}

size_t CEventType::RemoveHandlersWithSource(CBaseObject* source, CResource* resource, CFunction* function)
{
    if (!source || !function)
        return 0;
    return RemoveMatching(
        [source, resource, function](const CEventHandler& handler)
        {
            return handler.GetSource() == source && (!resource || handler.GetResource() == resource) &&
                   handler.IsFunction(function);
        });
}

size_t CEventType::GetHandlerCount() const
{
    // This skips marked entries, so during a dispatch it can be lower than the vector's size.
    return std::count_if(m_Handlers.begin(), m_Handlers.end(),
                         [](const std::unique_ptr<CEventHandler>& handler) { return !handler->IsRemoved(); });
}

bool CEventType::Trigger(const CArguments& arguments)
{
    Strong<CEvent> event = Strong<CEvent>::Adopt(new CEvent(this, m_pRegistry->GetEventClass()));
    return TriggerWithEvent(event, arguments);
}

bool CEventType::Trigger()
{
    return Trigger(CArgumentArray());
}

bool CEventType::Trigger(CResource* resource, const CArguments& arguments)
{
    Strong<CEvent> event = Strong<CEvent>::Adopt(new CEvent(this, m_pRegistry->GetEventClass()));
    return TriggerWithEvent(resource, event, arguments);
}

bool CEventType::Trigger(const CArguments& arguments, bool& prevented)
{
    return Trigger(nullptr, arguments, prevented);
}

bool CEventType::Trigger(CResource* resource, const CArguments& arguments, bool& prevented)
{
    // This only warns; dispatch still goes ahead with a cancellable event.
    if (!m_bCanPreventDefault)
        Context::LogWarn("Trigger: Event '%s' used with 'preventDefault' but not registered that way", GetName());
    // The raw pointer is kept to read the flag after dispatch, while the holder keeps the event
    // alive.
    CCancellableEvent* event = new CCancellableEvent(this, m_pRegistry->GetCancellableEventClass());
    Strong<CEvent> holder = Strong<CEvent>::Adopt(event);
    // A null resource here dispatches to every handler, unlike TriggerWithEvent(resource, ...).
    bool ran = Dispatch(resource, resource != nullptr, event, arguments);
    prevented = event->IsDefaultPrevented();
    return ran;
}

bool CEventType::TriggerWithEvent(CEvent* event, const CArguments& arguments)
{
    return Dispatch(nullptr, false, event, arguments);
}

bool CEventType::TriggerWithEvent(CResource* resource, CEvent* event, const CArguments& arguments)
{
    // onlyResource is true even for a null resource, so Trigger(nullptr, arguments) runs only
    // handlers whose resource is null, the native ones.
    return Dispatch(resource, true, event, arguments);
}

bool CEventType::Dispatch(CResource* resource, bool onlyResource, CEvent* event, const CArguments& arguments)
{
    int given = static_cast<int>(arguments.GetCount());
    // Too few arguments only warns, and more than required is fine. With a required count of 3 and
    // 2 given, the warning is logged and dispatch continues.
    if (m_iArgumentCount != -1 && given < m_iArgumentCount)
        Context::LogWarn("TriggerWithEvent: Event '%s' triggered with %d arguments but requires %d arguments",
                         GetName(), given, m_iArgumentCount);

    CBaseObject* source = nullptr;
    // With the source index at or past the given count, or a null argument there, the source stays
    // null and every bound handler is skipped.
    if (m_iSourceArgument >= 0 && m_iSourceArgument < given)
    {
        const CArgument* pSourceArgument = arguments.GetAt(m_iSourceArgument);
        if (!pSourceArgument->IsNull() && GASSERT(pSourceArgument->IsObject()))
            source = pSourceArgument->ToObject();
    }

    // Handlers attached meanwhile wait for the next dispatch; removed ones are only marked while
    // any dispatch of this type runs, so the vector's entries stay valid.
    size_t count = m_Handlers.size();
    bool ran = false;
    // The depth counter lets a handler trigger this same type again; only the outermost dispatch
    // compacts.
    ++m_DispatchDepth;
    for (size_t i = 0; i < count; ++i)
    {
        CEventHandler* handler = m_Handlers[i].get();
        if (handler->IsRemoved() || (onlyResource && handler->GetResource() != resource))
            continue;
        // Unbound handlers always pass this test; a bound one runs only when its source is the
        // trigger's source.
        if (handler->IsBound() && (!source || handler->GetSource() != source))
            continue;
        handler->Execute(event, GetName(), arguments);
        // ran records that some handler was called, whatever that handler did.
        ran = true;
    }
    if (--m_DispatchDepth == 0)
        Compact();
    return ran;
}

void CEventType::TriggerLatent(const CArguments& arguments)
{
    // CLatentEvent copies the arguments now, so the caller's array need not outlive the queued
    // entry.
    m_pRegistry->AddLatentEvent(new CLatentEvent(this, nullptr, &arguments));
}

void CEventType::TriggerLatent()
{
    m_pRegistry->AddLatentEvent(new CLatentEvent(this, nullptr, nullptr));
}

void CEventType::TriggerLatent(CResource* resource, const CArguments& arguments)
{
    m_pRegistry->AddLatentEvent(new CLatentEvent(this, resource, &arguments));
}

void CEventType::TriggerLatent(CResource* resource)
{
    m_pRegistry->AddLatentEvent(new CLatentEvent(this, resource, nullptr));
}

CLatentEvent::CLatentEvent(CEventType* type, CResource* resource, const CArguments* arguments)
    : m_pType(type), m_pResource(resource)
{
    // Null arguments leave the copied array empty, as TriggerLatent() without arguments needs.
    if (arguments)
        for (const CArgument* argument : *arguments)
            m_Arguments.Add(argument);
}

CEventHandlers::~CEventHandlers() = default;

CEventType* CEventHandlers::CreateEventType(const char* name, const char* description, int argumentCount,
                                            bool canPreventDefault)
{
    // A null name, or a name whose key is taken, returns null and adds nothing. Names that differ
    // only in case share a key.
    if (!name || GetEventType(name))
        return nullptr;
    CEventType* type = new CEventType(this, name, description, argumentCount, canPreventDefault);
    m_EventTypes.emplace(type->GetKey(), type);
    return type;
}

bool CEventHandlers::AddEventType(CEventType* type)
{
    if (!GASSERT(type))
        return false;
    // The duplicate is deleted here, so a caller must not use its pointer after a false result.
    if (GetEventType(type->GetKey()))
    {
        delete type;
        return false;
    }
    m_EventTypes.emplace(type->GetKey(), type);
    return true;
}

CEventType* CEventHandlers::GetEventType(const char* name) const
{
    return name ? GetEventType(CEventType::GetKey(name)) : nullptr;
}

CEventType* CEventHandlers::GetEventType(uint32_t key) const
{
    auto found = m_EventTypes.find(key);
    return found == m_EventTypes.end() ? nullptr : found->second.get();
}

void CEventHandlers::RemoveHandlers()
{
    // Passing a null resource makes each type drop every handler, native ones included.
    for (auto& entry : m_EventTypes)
        entry.second->RemoveHandlers(nullptr);
}

size_t CEventHandlers::RemoveHandlers(CResource* resource)
{
    if (!resource)
        return 0; // native handlers stay; RemoveHandlers() clears everything
    size_t removed = 0;
    for (auto& entry : m_EventTypes)
        removed += entry.second->RemoveHandlers(resource);
    return removed;
}

size_t CEventHandlers::RemoveHandlers(const char* name, CResource* resource)
{
    CEventType* type = GetEventType(name);
    return type ? type->RemoveHandlers(resource) : 0;
}

size_t CEventHandlers::RemoveHandlersWithSource(CBaseObject* source, CResource* resource)
{
    size_t removed = 0;
    for (auto& entry : m_EventTypes)
        removed += entry.second->RemoveHandlersWithSource(source, resource);
    return removed;
}

size_t CEventHandlers::RemoveHandlersWithSource(const char* name, CBaseObject* source, CResource* resource)
{
    CEventType* type = GetEventType(name);
    return type ? type->RemoveHandlersWithSource(source, resource) : 0;
}

void CEventHandlers::AddLatentEvent(CLatentEvent* event)
{
    if (GASSERT(event))
        m_LatentEvents.emplace_back(event);
}

void CEventHandlers::ProcessLatentEvents()
{
    std::vector<std::unique_ptr<CLatentEvent>> queue;
    // Swapping empties the member first. Triggers queued by running handlers therefore land there
    // and wait for the next pass. Queue [A held, B] where B's handler queues C leaves [A, C].
    queue.swap(m_LatentEvents);
    for (std::unique_ptr<CLatentEvent>& entry : queue)
    {
        if (entry->m_bHold)
            m_LatentEvents.push_back(std::move(entry));
        else if (entry->m_pResource)
            entry->m_pType->Trigger(entry->m_pResource, entry->m_Arguments);
        else
            entry->m_pType->Trigger(entry->m_Arguments);
    }
}

} // namespace Tarnwell3D
