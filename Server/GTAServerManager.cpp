/*
 * Builds the game's elements by kind. Create allocates the leaf class for a type, gives it a flag
 * word and takes its stream distances from the stored settings, with pickups using their own pair.
 * IsGTAIV compares the configured game id with GAME_GTA_IV, so records can be shaped per game.
 * Settings must be set before Create for its distances to apply.
 */
#include "Server/GTAServerManager.h"

#include "Server/Elements/Blip.h"
#include "Server/Elements/Building.h"
#include "Server/Elements/Marker.h"
#include "Server/Elements/Object.h"
#include "Server/Elements/Pickup.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"
#include "Server/GTAServer.h"

bool CGTAServerManager::IsGTAIV() const
{
    // True only for id 5; every other id, including 0 for an unknown game, gives false.
    return m_Settings.m_Game == GAME_GTA_IV;
}

CNetObject* CGTAServerManager::Create(int32_t type)
{
    CNetObject* element = nullptr;
    // Objects, buildings, pickups and markers keep this word; peds, players, vehicles, trains and
    // blips overwrite it in their cases.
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
        // An unknown type returns before anything is allocated, so no flags or distances are set
        // and nothing needs freeing.
        return nullptr;
    }
    element->SetFlags(flags);
    // Pickups take the pickup distances (50 in and 100 out by default), every other kind the
    // general ones (100 and 200).
    const bool pickup = type == ELEMENT_PICKUP;
    element->SetStreamInDistance(pickup ? m_Settings.m_PickupStreamInDistance : m_Settings.m_StreamInDistance);
    element->SetStreamOutDistance(pickup ? m_Settings.m_PickupStreamOutDistance : m_Settings.m_StreamOutDistance);
    return element;
}
