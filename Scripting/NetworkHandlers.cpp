// The registry of network-event handlers and the dispatch of a received event to them.
#include "Scripting/NetworkHandlers.h"

#include <cstring>
#include <memory>
#include <string>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/CRC32.h"
#include "Engine/Context.h"
#include "Engine/Diagnostics.h"
#include "Engine/LogThrottle.h"
#include "Engine/StringManager.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

// The function is held through Strong, so the handler keeps it alive for as long as it stays
// registered.
CScriptNetworkHandler::CScriptNetworkHandler(CResource* resource, CFunction* function)
    : CNetworkHandler(resource), m_pFunction(function)
{
}

void CScriptNetworkHandler::Execute(CBaseObject* source, const char*, const CArgumentArray& arguments)
{
    const CNetworkHandlers* registry = GetRegistry();
    // The capacity has one slot more than the arguments to leave room for the source.
    CArguments call(arguments.GetCount() + 1);
    // With pass-source set, the first slot always holds the source, or null when there is none, so
    // script parameters keep their positions; a handler not added to any registry gets no source
    // slot.
    if (registry != nullptr && registry->IsPassSource())
    {
        if (source != nullptr)
            call.AddObject(source);
        else
            call.AddNull();
    }
    for (size_t index = 0; index < arguments.GetCount(); ++index)
        call.Add(arguments.GetAt(index));
    // A null result pointer discards whatever the handler returns.
    m_pFunction->Call(call, nullptr);
}

CNetworkHandlers::Iteration::~Iteration()
{
    // Only the outermost guard sweeps: a handler that triggers another event nests a guard, and
    // its end must leave the lists intact for the outer loop.
    if (--m_Registry.m_Iterating == 0 && m_Registry.m_bRemovalPending)
        m_Registry.FinishedIterating();
}

CNetworkHandlers::~CNetworkHandlers()
{
    // Handlers marked removed but not yet swept are still in the lists, so they are deleted here
    // as well.
    GASSERT(m_Iterating == 0);
    for (auto& entry : m_Handlers)
        for (CNetworkHandler* handler : entry.second)
            delete handler;
}

uint32_t CNetworkHandlers::GetKey(const char* name)
{
    // A null name hashes as zero bytes; the true argument folds case, so names that differ only in
    // case share a key and the same handlers.
    return CRC32Hash::GetHash(name, name ? strlen(name) : 0, true);
}

void CNetworkHandlers::AddNetworkHandler(CNetworkHandler* handler, const char* name)
{
    // The handler records its registry and key so that Remove can later find its list.
    handler->m_pRegistry = this;
    handler->m_Key = GetKey(name);
    // Appending keeps registration order; inserting a new key may rehash the map, but references
    // to the vectors stay valid, so a running Trigger keeps its list.
    m_Handlers[handler->m_Key].push_back(handler);
}

void CNetworkHandlers::AddNetworkHandler(CResource* resource, CFunction* function, const char* name)
{
    AddNetworkHandler(new CScriptNetworkHandler(resource, function), name);
}

void CNetworkHandlers::Remove(CNetworkHandler* handler)
{
    // The flag is set first so a running Trigger skips the handler at once, even when the deletion
    // is deferred.
    handler->m_bRemoved = true;
    // Erasing during a dispatch would shift the indices Trigger is walking, so the handler is only
    // marked and swept by FinishedIterating.
    if (m_Iterating > 0)
    {
        m_bRemovalPending = true;
        return;
    }
    auto found = m_Handlers.find(handler->m_Key);
    if (found != m_Handlers.end())
    {
        std::vector<CNetworkHandler*>& list = found->second;
        for (size_t index = 0; index < list.size(); ++index)
            if (list[index] == handler)
            {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
                break;
            }
        // An empty list is dropped so that its key is no longer found.
        if (list.empty())
            m_Handlers.erase(found);
    }
    delete handler;
}

void CNetworkHandlers::FinishedIterating()
{
    m_bRemovalPending = false;
    // Every list is swept, since removals during one dispatch may have marked handlers under any
    // key.
    for (auto entry = m_Handlers.begin(); entry != m_Handlers.end();)
    {
        std::vector<CNetworkHandler*>& list = entry->second;
        for (size_t index = 0; index < list.size();)
        {
            if (list[index]->m_bRemoved)
            {
                delete list[index];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
            }
            else
                ++index;
        }
        // erase returns the following entry, so the loop advances without using an invalidated
        // iterator.
        entry = list.empty() ? m_Handlers.erase(entry) : std::next(entry);
    }
}

bool CNetworkHandlers::RemoveNetworkHandler(CNetworkHandler* handler)
{
    // Handlers of another registry or already marked are refused, so a handler is never deleted
    // twice.
    if (handler == nullptr || handler->m_pRegistry != this || handler->m_bRemoved)
        return false;
    Remove(handler);
    return true;
}

size_t CNetworkHandlers::RemoveNetworkHandler(const char* name, CResource* resource)
{
    return RemoveNetworkHandler(GetKey(name), resource);
}

size_t CNetworkHandlers::RemoveNetworkHandler(uint32_t key, CResource* resource)
{
    auto found = m_Handlers.find(key);
    if (found == m_Handlers.end())
        return 0;
    std::vector<CNetworkHandler*> matching;
    for (CNetworkHandler* handler : found->second)
        if (!handler->m_bRemoved && (resource == nullptr || handler->GetResource() == resource))
            matching.push_back(handler);
    for (CNetworkHandler* handler : matching) // Remove may erase the list itself
        Remove(handler);
    // The count includes handlers that were only marked because a dispatch was running.
    return matching.size();
}

size_t CNetworkHandlers::RemoveHandlers()
{
    // The handlers are collected first because Remove may erase lists from the map while it is
    // being walked.
    std::vector<CNetworkHandler*> all;
    for (auto& entry : m_Handlers)
        for (CNetworkHandler* handler : entry.second)
            if (!handler->m_bRemoved)
                all.push_back(handler);
    for (CNetworkHandler* handler : all)
        Remove(handler);
    return all.size();
}

size_t CNetworkHandlers::RemoveHandlers(CResource* resource)
{
    std::vector<CNetworkHandler*> owned;
    for (auto& entry : m_Handlers)
        for (CNetworkHandler* handler : entry.second)
            if (!handler->m_bRemoved && handler->GetResource() == resource)
                owned.push_back(handler);
    for (CNetworkHandler* handler : owned)
        Remove(handler);
    return owned.size();
}

size_t CNetworkHandlers::Trigger(CBaseObject* source, const char* name, const CArgumentArray& arguments)
{
    return Trigger(source, GetKey(name), name, arguments);
}

size_t CNetworkHandlers::Trigger(CBaseObject* source, uint32_t key, const char* name, const CArgumentArray& arguments)
{
    auto found = m_Handlers.find(key);
    if (found == m_Handlers.end())
        return 0;
    // From here until return, Remove only marks handlers, so the list and its indices stay put.
    Iteration guard(*this);
    // The list stays in place while handlers run (removals wait for the guard); handlers added
    // meanwhile run from the next event on.
    std::vector<CNetworkHandler*>& list = found->second;
    // The size is taken once, so handlers appended during the run fall beyond it and wait for the
    // next event.
    const size_t count = list.size();
    size_t ran = 0;
    for (size_t index = 0; index < count; ++index)
    {
        // The handler is read by index on each pass because an append may reallocate the vector.
        CNetworkHandler* handler = list[index];
        if (handler->m_bRemoved)
            continue;
        handler->Execute(source, name, arguments);
        ++ran;
    }
    return ran;
}

bool CNetworkHandlers::Send(CNetMachine* client, const char* name, const CArgumentArray& arguments)
{
    Packet message(PACKET_NETWORK_EVENT);
    CBinaryWriter writer(&message);
    // The name is written before the arguments, the order in which Receive reads them.
    if (!writer.WriteString(name) || !arguments.Write(&message))
        return false;
    if (client != nullptr)
        client->SendPacket(&message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0); // nothing to the console
    else if (m_pNetwork != nullptr)
        m_pNetwork->SendEveryonePacket(&message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
    return true;
}

void CNetworkHandlers::Receive(CNetMachine* sender, Stream* payload)
{
    CBinaryReader reader(payload);
    size_t length = 0;
    // The unique_ptr frees the name with GFree on every return path.
    std::unique_ptr<char, decltype(&GFree)> name(reader.ReadString(&length), GFree);
    if (name == nullptr)
        return;
    CArgumentArray arguments;
    // The resolver has to be set before Read so that element ids resolve through the manager.
    arguments.SetResolver(m_pNetwork);
    // The address stays empty when there is no sender, and the warnings are logged under the empty
    // string.
    char address[64] = "";
    if (sender != nullptr)
        sender->GetAddress().ToString(address, sizeof(address), false);
    if (!arguments.Read(payload))
    {
        CLogThrottle::Remote().Log(address, LOGTYPE_WARN, "Failed to read network arguments for network event %s.",
                                   name.get());
        return;
    }
    // A result of zero also covers a name whose handlers were all marked for removal.
    if (Trigger(sender, GetKey(name.get()), name.get(), arguments) == 0)
        CLogThrottle::Remote().Log(address, LOGTYPE_WARN, "Network event %s not bound serverside", name.get());
}

size_t CNetworkHandlers::GetHandlerCount() const
{
    size_t count = 0;
    for (const auto& entry : m_Handlers)
        for (const CNetworkHandler* handler : entry.second)
            count += handler->m_bRemoved ? 0 : 1;
    return count;
}

} // namespace Tarnwell3D
