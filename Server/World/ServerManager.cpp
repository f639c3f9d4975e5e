// CServerManager: removing what a stopping resource made, the element lookups by type, and the
// player element of each client (setting it and telling the client).
#include "Server/World/ServerManager.h"

#include "Engine/ArgumentArray.h"
#include "Scripting/Scripting.h"

using namespace Tarnwell3D;

// A null resource returns at once, so elements with no resource are never removed here. Every slot
// is scanned, not just up to the count, so a match in any slot is destroyed.
void CServerManager::RemoveThingsAssociatedWithResource(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    for (size_t Slot = 0; Slot < kSlotCount; ++Slot)
    {
        CNetObject* pElement = GetSlot(Slot);
        if (pElement != nullptr && pElement->GetResource() == pResource)
            DestroyObject(pElement);
    }
}

// Seen counts occupied slots, and the loop stops once it reaches GetCount, so empty slots after
// the last element are not scanned. The caller owns the returned array.
CArgumentArray* CServerManager::GetElementsOfType(int32_t Type) const
{
    CArgumentArray* pArray = new CArgumentArray();
    for (size_t Slot = 0, Seen = 0; Slot < kSlotCount && Seen < GetCount(); ++Slot)
    {
        CNetObject* pElement = GetSlot(Slot);
        Seen += pElement != nullptr ? 1 : 0;
        if (pElement != nullptr && pElement->IsType(Type))
            pArray->AddObject(pElement);
    }
    return pArray;
}

// Same walk and match rule as GetElementsOfType, but it only counts and allocates nothing.
size_t CServerManager::CountElementsOfType(int32_t Type) const
{
    size_t Count = 0;
    for (size_t Slot = 0, Seen = 0; Slot < kSlotCount && Seen < GetCount(); ++Slot)
    {
        CNetObject* pElement = GetSlot(Slot);
        Seen += pElement != nullptr ? 1 : 0;
        Count += pElement != nullptr && pElement->IsType(Type) ? 1 : 0;
    }
    return Count;
}

void CServerManager::SetElementClasses(ReflectedClass* pElementClass, ReflectedClass* pFlagsClass)
{
    m_pElementClass = pElementClass;
    m_pFlagsClass = pFlagsClass;
}

// A null machine, or an element that is already its player, returns before anything is sent.
// Otherwise the name is set first, then the id (INVALID_NETWORK_ID when clearing), and then the
// machine is told.
void CServerManager::SetPlayer(CNetMachine* pMachine, CNetObject* pElement)
{
    if (pMachine == nullptr || GetPlayer(pMachine) == pElement)
        return;
    if (pElement != nullptr)
        pElement->SetName(pMachine->GetName().c_str());
    pMachine->SetPlayerId(pElement != nullptr ? pElement->GetId() : INVALID_NETWORK_ID);
    SendPlayer(pMachine);
}

void CServerManager::SendPlayer(CNetMachine* pMachine)
{
    // Until the client has the element it cannot know it by id; streaming tells it again then.
    CNetObject* pPlayer = GetPlayer(pMachine);
    // The element counts as known only once it has been created on this machine.
    const bool bKnown = pPlayer != nullptr && pPlayer->IsCreatedFor(pMachine);
    pMachine->SendPlayerId(bKnown ? pPlayer->GetId() : INVALID_NETWORK_ID);
}

// The element is destroyed first, then the player is cleared. With no player, only the clearing
// runs.
void CServerManager::DespawnPlayer(CNetMachine* pMachine)
{
    if (CNetObject* pPlayer = GetPlayer(pMachine))
        DestroyObject(pPlayer);
    SetPlayer(pMachine, nullptr);
}
