// The script class "Client" and the global client functions. Each receives the
// manager as its user pointer; a client that has left fails every member with a script error.
#include "Server/ScriptApi/ElementApi.h"

#include "Engine/ArgumentArray.h"
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Multiplayer/NetMachines.h"
#include "Server/ScriptApi/ElementArguments.h"
#include "Server/ScriptApi/ElementMembers.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;
using ElementMembers::Get;
using ElementMembers::Set;

namespace
{
// Reason code that the script member disconnect hands to CNetMachine::Disconnect; it is the only
// reason this file sends.
constexpr uint32_t kDisconnectKicked = 13;

// The cast holds only because RegisterClientClass registers every native and property here with
// the CServerManager as its user pointer.
CServerManager* Manager(void* pUser)
{
    return static_cast<CServerManager*>(pUser);
}

// Resolves the script's this against the Client class that RegisterClientClass stored with
// SetClientClass. Every member calls it first and returns false at once when it fails.
bool GetThisClient(CNativeState* pState, void* pUser, CNetMachine** ppClient)
{
    return ElementArguments::GetThis(pState, Manager(pUser)->GetClientClass(), ppClient);
}

// A joined client that is not the console, or null.
CNetMachine* JoinedClient(CNetMachine* pMachine)
{
    // Empty slots, clients still joining and the console all collapse to null, so getClients and
    // getClient never hand them to scripts.
    return pMachine != nullptr && pMachine->IsJoined() && !pMachine->IsConsole() ? pMachine : nullptr;
}

bool FunctionClientGetPlayer(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    if (!GetThisClient(pState, pUser, &pClient))
        return false;
    pState->ReturnObject(Manager(pUser)->GetPlayer(pClient));
    return true;
}

bool FunctionClientSetPlayer(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    CNetObject* pElement = nullptr;
    // The true argument lets a null element through, so a script can pass null to clear the
    // player; the check below rejects only a non-null element.
    if (!GetThisClient(pState, pUser, &pClient) ||
        !ElementArguments::GetArgument(pState, Manager(pUser)->GetBaseElementClass(), 0, true, &pElement))
        return false;
    // A local element has not been registered with the manager yet, so it cannot stand as a
    // client's player.
    if (pElement != nullptr && pElement->IsLocal())
        return pState->Error("A player element must be registered first");
    Manager(pUser)->SetPlayer(pClient, pElement);
    return true;
}

bool FunctionClientGetIP(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    if (!GetThisClient(pState, pUser, &pClient))
        return false;
    // Zero-filled, so the buffer is already an empty string before ToString writes into it.
    char szAddress[64] = {};
    // The console, or an address that does not fit the 64 bytes, reads as an empty string rather
    // than raising an error.
    if (pClient->IsConsole() || !pClient->GetAddress().ToString(szAddress, sizeof(szAddress), false))
        szAddress[0] = '\0';
    pState->ReturnString(szAddress);
    return true;
}

bool FunctionClientDespawnPlayer(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    if (!GetThisClient(pState, pUser, &pClient))
        return false;
    Manager(pUser)->DespawnPlayer(pClient);
    return true;
}

bool FunctionClientDisconnect(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    if (!GetThisClient(pState, pUser, &pClient))
        return false;
    // The console slot is refused with a script error before Disconnect is ever reached.
    if (pClient->IsConsole())
        return pState->Error("Cannot disconnect the console");
    pClient->Disconnect(kDisconnectKicked);
    return true;
}

bool FunctionClientGetData(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    // The && short-circuit runs GetData only after this has resolved; GetData then reads its own
    // arguments and sets the return value.
    return GetThisClient(pState, pUser, &pClient) && ElementArguments::GetData(pState, pClient);
}

bool FunctionClientSetData(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    return GetThisClient(pState, pUser, &pClient) && ElementArguments::SetData(pState, pClient);
}

bool FunctionClientRemoveData(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    const char* pszKey;
    // The key is read from argument 0 only once this has resolved; a missing or non-string key
    // fails with the argument error.
    if (!GetThisClient(pState, pUser, &pClient) || (pszKey = pState->CheckString(0)) == nullptr)
        return false;
    // Returns the boolean from RemoveData, so a script can tell whether the key was present.
    pState->ReturnBoolean(pClient->RemoveData(pszKey));
    return true;
}

bool FunctionClientRemoveAllData(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    if (!GetThisClient(pState, pUser, &pClient))
        return false;
    pClient->ClearData();
    return true;
}

// ---- Global functions ----

bool FunctionGetLocalClient(CNativeState* pState, int, void* pUser)
{
    // With no machine table the property reads as null instead of failing.
    CNetMachines* pMachines = Manager(pUser)->GetMachines();
    pState->ReturnObject(pMachines != nullptr ? pMachines->GetOurMachine() : nullptr);
    return true;
}

bool FunctionGetLocalPlayer(CNativeState* pState, int, void*)
{
    pState->ReturnNull(); // the server has no player of its own
    return true;
}

bool FunctionGetConsole(CNativeState* pState, int, void* pUser)
{
    CNetMachines* pMachines = Manager(pUser)->GetMachines();
    CNetMachine* pConsole = nullptr;
    // The scan stops at the first console found; with no table the loop never runs and the result
    // is null.
    for (int Index = 0; pMachines != nullptr && Index < CNetMachines::kSlotCount && pConsole == nullptr; ++Index)
    {
        CNetMachine* pMachine = pMachines->GetMachine(Index);
        if (pMachine != nullptr && pMachine->IsConsole())
            pConsole = pMachine;
    }
    pState->ReturnObject(pConsole);
    return true;
}

bool FunctionGetClients(CNativeState* pState, int, void* pUser)
{
    CNetMachines* pMachines = Manager(pUser)->GetMachines();
    if (pMachines == nullptr)
    {
        pState->ReturnNull();
        return true;
    }
    // The array is allocated here and ReturnAndOwn hands its ownership to the script state.
    CArgumentArray* pArray = new CArgumentArray();
    // Clients are added in slot order, and skipped slots leave no gap. For example, joined clients
    // in slots 0 and 3 give a two-element array.
    for (int Index = 0; Index < CNetMachines::kSlotCount; ++Index)
        if (CNetMachine* pClient = JoinedClient(pMachines->GetMachine(Index)))
            pArray->AddObject(pClient);
    pState->ReturnAndOwn(pArray);
    return true;
}

bool FunctionGetClient(CNativeState* pState, int, void* pUser)
{
    int64_t Index{};
    if (!pState->CheckNumber(0, Index))
        return false;
    // Out-of-range indexes raise an error, but an in-range slot that is empty or not joined
    // returns null. For example, -1 or kSlotCount errors while an empty slot 2 gives null.
    if (Index < 0 || Index >= CNetMachines::kSlotCount)
        return pState->Error("index out of bounds");
    CNetMachines* pMachines = Manager(pUser)->GetMachines();
    pState->ReturnObject(pMachines != nullptr ? JoinedClient(pMachines->GetMachine(Index)) : nullptr);
    return true;
}

bool FunctionGetClientFromPlayerElement(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!ElementArguments::GetArgument(pState, Manager(pUser)->GetBaseElementClass(), 0, false, &pElement))
        return false;
    CNetMachines* pMachines = Manager(pUser)->GetMachines();
    // The false argument makes the element mandatory, so pElement is non-null here; a local
    // element is never searched for and gives null.
    const bool bFindable = pMachines != nullptr && !pElement->IsLocal();
    pState->ReturnObject(bFindable ? pMachines->FindMachineFromPlayerId(pElement->GetId()) : nullptr);
    return true;
}
} // namespace

void RegisterClientClass(const tElementApiContext& Api)
{
    CServerManager* pManager = Api.m_pElements;
    ReflectedNamespace* pGlobal = Api.m_pGlobal;
    pGlobal->AddProperty(pManager, "localClient", ARGUMENT_OBJECT, FunctionGetLocalClient);
    pGlobal->AddProperty(pManager, "localPlayer", ARGUMENT_OBJECT, FunctionGetLocalPlayer);
    pGlobal->RegisterFunction("getConsole", "", FunctionGetConsole, pManager);
    pGlobal->RegisterFunction("getClients", "", FunctionGetClients, pManager);
    pGlobal->RegisterFunction("getClient", "i", FunctionGetClient, pManager);
    pGlobal->RegisterFunction("getClientFromPlayerElement", "x", FunctionGetClientFromPlayerElement, pManager);

    // The class is stored in the manager before any member is added, because GetThisClient fetches
    // it from there on every call.
    ReflectedClass* pClass = pGlobal->NewClass("Client");
    pManager->SetClientClass(pClass);
    // The Get template resolves this through GetThisClient and returns the named getter's value,
    // so read-only properties need no hand-written native.
    pClass->AddProperty(pManager, "index", ARGUMENT_INTEGER, Get<CNetMachine, GetThisClient, &CNetMachine::GetIndex>);
    pClass->AddProperty(pManager, "name", ARGUMENT_STRING, Get<CNetMachine, GetThisClient, &CNetMachine::GetName>);
    pClass->AddProperty(pManager, "game", ARGUMENT_INTEGER, Get<CNetMachine, GetThisClient, &CNetMachine::GetGame>);
    // The player property pairs a getter with a setter; ip, ping and the other plain Get
    // properties have no setter and cannot be assigned.
    pClass->AddProperty(pManager, "player", ARGUMENT_OBJECT, FunctionClientGetPlayer, FunctionClientSetPlayer);
    pClass->AddProperty(pManager, "administrator", ARGUMENT_BOOLEAN,
                        Get<CNetMachine, GetThisClient, &CNetMachine::IsAdministrator>,
                        Set<CNetMachine, GetThisClient, bool, &CNetMachine::SetAdministrator>);
    pClass->AddProperty(pManager, "console", ARGUMENT_BOOLEAN,
                        Get<CNetMachine, GetThisClient, &CNetMachine::IsConsole>);
    pClass->AddProperty(pManager, "ip", ARGUMENT_STRING, FunctionClientGetIP);
    pClass->AddProperty(pManager, "ping", ARGUMENT_INTEGER, Get<CNetMachine, GetThisClient, &CNetMachine::GetPing>);
    pClass->RegisterFunction("despawnPlayer", "t", FunctionClientDespawnPlayer, pManager);
    pClass->RegisterFunction("disconnect", "t", FunctionClientDisconnect, pManager);
    pClass->RegisterFunction("getData", "ts", FunctionClientGetData, pManager);
    pClass->RegisterFunction("setData", "ts.|b", FunctionClientSetData, pManager);
    pClass->RegisterFunction("removeData", "ts", FunctionClientRemoveData, pManager);
    pClass->RegisterFunction("removeAllData", "t", FunctionClientRemoveAllData, pManager);
}
