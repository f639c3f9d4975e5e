// The network-event script functions: addNetworkHandler, removeNetworkHandler and
// triggerNetworkEvent.
#include "Engine/Native.h"
#include "Multiplayer/NetMachine.h"
#include "Scripting/NetworkHandlers.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

namespace
{
// Recovers the registry from the user pointer, which RegisterFunctions sets to the
// CNetworkHandlers that registered these functions.
CNetworkHandlers* Registry(void* user)
{
    return static_cast<CNetworkHandlers*>(user);
}

// addNetworkHandler(name, function): several handlers may share a name.
bool FunctionAddNetworkHandler(CNativeState* state, int, void* user)
{
    const char* name = state->CheckString(0);
    // The function is checked only once the name has passed, so only the first bad argument is
    // reported; a null from either check ends the call with false and no result.
    CFunction* function = name ? state->CheckFunction(1) : nullptr;
    if (function == nullptr)
        return false;
    // The handler is filed under the calling resource, which is how removeNetworkHandler and
    // RemoveHandlers(resource) later find it.
    Registry(user)->AddNetworkHandler(state->GetResource(), function, name);
    state->ReturnBoolean(true);
    return true;
}

// removeNetworkHandler(name): the calling resource's handlers of the name; whether any was found.
bool FunctionRemoveNetworkHandler(CNativeState* state, int, void* user)
{
    const char* name = state->CheckString(0);
    if (name == nullptr)
        return false;
    // Only the calling resource's handlers of that name are removed; the result is true when the
    // count is nonzero, which includes handlers only marked for removal during a dispatch.
    state->ReturnBoolean(Registry(user)->RemoveNetworkHandler(name, state->GetResource()) != 0);
    return true;
}

// triggerNetworkEvent(name, client or null, values...): to that client, or to every peer.
bool FunctionTriggerNetworkEvent(CNativeState* state, int, void* user)
{
    const char* name = state->CheckString(0);
    if (name == nullptr)
        return false;
    CNetMachine* client = nullptr;
    // A null second argument leaves client null, and Send then goes to every peer through the
    // network manager.
    if (!state->IsNull(1))
    {
        // A referenceable value that is not a CNetMachine is reported as a type error on argument
        // 1.
        client = dynamic_cast<CNetMachine*>(state->CheckReferenceable(1));
        if (client == nullptr)
            return state->TypeError("Client", 1);
    }
    // Values start at argument 2, so triggerNetworkEvent("x", null, 1, 2) sends two values.
    CArgumentArray values(state->GetArgumentCount());
    for (size_t index = 2; index < state->GetArgumentCount(); ++index)
        values.Add(state->GetArgument(index));
    // The limit is checked here, before anything is encoded.
    if (values.GetCount() > CArgumentArray::kMaxEncodedCount)
        return state->Error("too many values for network event %s (%zu, at most %zu)", name, values.GetCount(),
                            CArgumentArray::kMaxEncodedCount);
    // Send returns false only when the name or a value cannot be encoded, and nothing is sent
    // then.
    if (!Registry(user)->Send(client, name, values))
        return state->Error("network event %s holds a value that cannot be sent", name);
    return true;
}
} // namespace

void CNetworkHandlers::RegisterFunctions(CScripting* scripting)
{
    ReflectedNamespace* global = scripting->GetGlobal();
    // Each function is registered with this registry as its user pointer, which Registry() casts
    // back.
    global->RegisterFunction("addNetworkHandler", "sc", FunctionAddNetworkHandler, this);
    global->RegisterFunction("removeNetworkHandler", "s", FunctionRemoveNetworkHandler, this);
    global->RegisterFunction("triggerNetworkEvent", "sx*", FunctionTriggerNetworkEvent, this);
}

} // namespace Tarnwell3D
