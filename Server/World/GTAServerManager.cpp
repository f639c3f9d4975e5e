// CGTAServerManager: the element factory with each kind's flags and stream distances, the ped and
// pickup events.
#include "Server/World/GTAServerManager.h"

#include "Server/Elements/Blip.h"
#include "Server/Elements/Building.h"
#include "Server/Elements/Marker.h"
#include "Server/Elements/Object.h"
#include "Server/Elements/Pickup.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"
#include "Server/World/GameIds.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/Scripting.h"

using namespace Tarnwell3D;

namespace
{
// One row of kEvents. CreateEvents hands the fields to CreateEventType in a different order: name,
// description, argument count, then whether handlers may cancel.
struct tEventDefinition
{
    const char* m_pszName;
    int m_ArgumentCount;
    const char* m_pszDescription;
    bool m_bCancellable;
};

// Triggered by the client-message handlers, except OnPedSpawn (the creation functions).
const tEventDefinition kEvents[] = {
    {"OnPedCrouch", 1, "Called when a ped starts crouching", false},
    {"OnPedEnterVehicle", 3, "Called when a ped is entering a vehicle.", true},
    {"OnPedExitVehicle", 2, "Called when a ped is exiting a vehicle.", true},
    {"OnPedFall", 4, "Called when a ped starts falling to floor", false},
    {"OnPedJump", 1, "Called when a ped starts jumping", false},
    {"OnPedSpawn", 1, "Called when a ped is spawned.", false},
    {"OnPedUncrouch", 1, "Called when a ped starts uncrouching", false},
    {"OnPedWasted", 5, "Called when a ped is wasted.", false},
    {"OnPickupCollected", 2, "Called when a pickup is collected", false},
};
} // namespace

CGTAServerManager::CGTAServerManager(CBaseServer* pServer) : CServerManager(pServer) {}

// Keeps the registry so GetEventType and TriggerEvent can reach it. Until this runs they find no
// type, and triggering does nothing and returns false. A row the registry returns null for gets no
// source argument and is skipped without a message.
void CGTAServerManager::CreateEvents(CEventHandlers& Registry)
{
    m_pEventRegistry = &Registry;
    for (const tEventDefinition& Event : kEvents)
        if (CEventType* pType = Registry.CreateEventType(Event.m_pszName, Event.m_pszDescription, Event.m_ArgumentCount,
                                                         Event.m_bCancellable))
            pType->SetSourceArgument(0); // handlers may bind to one ped or pickup
}

// Returns null while no registry is set. Callers such as TriggerEvent then do nothing instead of
// dereferencing it.
CEventType* CGTAServerManager::GetEventType(const char* pszName) const
{
    return m_pEventRegistry != nullptr ? m_pEventRegistry->GetEventType(pszName) : nullptr;
}

// One argument, the ped, matches OnPedSpawn's count of 1 and its source argument 0, so handlers
// bound to that ped receive it. The result is dropped because the event is not cancellable.
void CGTAServerManager::TriggerPedSpawn(CServerPed* pPed)
{
    CArgumentArray Arguments;
    Arguments.AddObject(pPed);
    TriggerEvent("OnPedSpawn", Arguments);
}

// bPrevented starts false, so an unknown name or a missing registry reports that nothing was
// prevented. Trigger sets it through the reference.
bool CGTAServerManager::TriggerEvent(const char* pszName, const CArgumentArray& Arguments)
{
    CEventType* pType = GetEventType(pszName);
    bool bPrevented = false;
    if (pType != nullptr)
        pType->Trigger(Arguments, bPrevented);
    return bPrevented;
}

// A kind matches when all of its bits are in Type, and the match with the most set bits wins. Ties
// keep the kind added first, because the comparison is strict. For example, with kinds 0b01 and
// 0b11, a Type of 0b11 gets the 0b11 class. A Type of 0b10 matches neither and falls back to the
// base element class.
ReflectedClass* CGTAServerManager::GetElementClass(int32_t Type) const
{
    // The most specific kind the type contains: a player is a ped is a physical is an entity.
    const tKindClass* pBest = nullptr;
    for (const tKindClass& Kind : m_KindClasses)
        if ((Type & Kind.m_Type) == Kind.m_Type &&
            (pBest == nullptr || __builtin_popcount(Kind.m_Type) > __builtin_popcount(pBest->m_Type)))
            pBest = &Kind;
    return pBest != nullptr ? pBest->m_pClass : CServerManager::GetElementClass(Type);
}

bool CGTAServerManager::IsGTAIV() const
{
    return m_Settings.m_Game == GAME_GTA_IV;
}

// An unlisted type returns null before anything is allocated. Objects, buildings, pickups and
// markers keep the default flags; the other kinds set their own.
CNetObject* CGTAServerManager::Create(int32_t type)
{
    CNetObject* element = nullptr;
    uint16_t flags = 0x0940; // networked, default existence, distance streaming
    switch (type)
    {
    case ELEMENT_PED:
        element = new CServerPed(this);
        flags = 0x0970;
        break;
    case ELEMENT_PLAYER:
        element = new CServerPlayer(this);
        flags = 0x09F0;
        break;
    case ELEMENT_VEHICLE:
        element = new CServerVehicle(this);
        flags = 0x0970;
        break;
    case ELEMENT_TRAIN:
        element = new CServerTrain(this);
        flags = 0x09B0;
        break;
    case ELEMENT_OBJECT:
        element = new CServerObject(this);
        break;
    case ELEMENT_BUILDING:
        element = new CServerBuilding(this);
        break;
    case ELEMENT_BLIP:
        element = new CServerBlip(this);
        flags = 0x0D60;
        break;
    case ELEMENT_PICKUP:
        element = new CServerPickup(this);
        break;
    case ELEMENT_MARKER:
        element = new CServerMarker(this);
        break;
    default:
        return nullptr;
    }
    // The distances are copied from the settings at creation, so later SetSettings calls leave
    // existing elements unchanged. Pickups use their own pair (50/100 by default) and every other
    // kind uses the general pair (100/200).
    element->SetFlags(flags);
    const bool pickup = type == ELEMENT_PICKUP;
    element->SetStreamInDistance(pickup ? m_Settings.m_PickupStreamInDistance : m_Settings.m_StreamInDistance);
    element->SetStreamOutDistance(pickup ? m_Settings.m_PickupStreamOutDistance : m_Settings.m_StreamOutDistance);
    return element;
}
