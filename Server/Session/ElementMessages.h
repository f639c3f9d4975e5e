// The handlers of the element messages clients send: sync records, element deletes, syncer
// requests, vehicle entry and exit, deaths, engine and siren, the ped action relays and pickups.
// Each acts only for a client that syncs the element concerned (deletes and syncer requests
// excepted, which concern the client's own copy). Called by the client message dispatch on the
// main thread; free functions of the dispatch's handler shape.
#pragma once

#include "Server/Session/ClientMessageDispatch.h"

namespace ElementMessages
{
void HandleSync(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandleElementDelete(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandleRequestSyncer(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandlePedEnterExitVehicle(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandlePedWasted(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandleVehicleEngine(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandleVehicleSiren(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
// PACKET_PED_FALL, _JUMP, _CROUCH, _UNCROUCH and PACKET_PED_RELAY_A to _D and _F, told apart by the
// id the dispatch passes through the template.
template <uint32_t TId> void HandlePedRelay(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandlePedRelayE(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
void HandlePickupCollected(IDispatchHost& Server, CGTAClient* pClient, Tarnwell3D::Stream* pPayload);
} // namespace ElementMessages
