// The element classes of the namespace "gta" other than vehicles and peds:
// "Entity", "Physical", "Object", "Building", "Blip", "Pickup", "Marker" and "CarGenerator",
// with the members of entities and physicals.
#include "Server/ScriptApi/ElementApi.h"

#include "Engine/Reflection.h"
#include "Server/ScriptApi/ElementMembers.h"
#include "Server/Elements/Blip.h"
#include "Server/Elements/Building.h"
#include "Server/Elements/Marker.h"
#include "Server/Elements/Object.h"
#include "Server/Elements/Pickup.h"

using namespace Tarnwell3D;
using namespace ElementMembers;

// Builds the chain base element → Entity → Physical → Object and pairs each class with its element
// kind through AddKindClass.
void RegisterEntityClasses(const tElementApiContext& Api)
{
    CGTAServerManager* pManager = Api.m_pElements;
    ReflectedNamespace* pGame = Api.m_pGame;
    ReflectedClass* pElement = pManager->GetBaseElementClass();
    // Entity's four properties go through the shared FunctionGet/FunctionSet templates
    // instantiated for ELEMENT_ENTITY, each pairing a getter with the setter whose value type it
    // takes, e.g. uint8_t for interior.
    ReflectedClass* pEntity = pGame->NewClass("Entity", pElement);
    using E = CServerEntity;
    constexpr int32_t kEntity = ELEMENT_ENTITY;
    pEntity->AddProperty(pManager, "modelIndex", ARGUMENT_INTEGER, FunctionGet<E, kEntity, &E::GetModelIndex>,
                         FunctionSet<E, kEntity, int32_t, &E::SetModelIndex>);
    pEntity->AddProperty(pManager, "interior", ARGUMENT_INTEGER, FunctionGet<E, kEntity, &E::GetInterior>,
                         FunctionSet<E, kEntity, uint8_t, &E::SetInterior>);
    pEntity->AddProperty(pManager, "matrix", ARGUMENT_MATRIX4X4, FunctionGet<E, kEntity, &E::GetMatrix>,
                         FunctionSet<E, kEntity, CMatrix4x4, &E::SetMatrix>);
    pEntity->AddProperty(pManager, "heading", ARGUMENT_FLOAT, FunctionGet<E, kEntity, &E::GetHeading>,
                         FunctionSet<E, kEntity, float, &E::SetHeading>);

    // Physical is parented to Entity, so it inherits modelIndex, interior, matrix and heading and
    // adds only the two velocity vectors.
    ReflectedClass* pPhysical = pGame->NewClass("Physical", pEntity);
    using P = CServerPhysical;
    constexpr int32_t kPhysical = ELEMENT_PHYSICAL;
    pPhysical->AddProperty(pManager, "velocity", ARGUMENT_VECTOR3D, FunctionGet<P, kPhysical, &P::GetVelocity>,
                           FunctionSet<P, kPhysical, CVector3D, &P::SetVelocity>);
    pPhysical->AddProperty(pManager, "turnVelocity", ARGUMENT_VECTOR3D, FunctionGet<P, kPhysical, &P::GetTurnVelocity>,
                           FunctionSet<P, kPhysical, CVector3D, &P::SetTurnVelocity>);

    // Object derives from Physical and Building only from Entity. Blip, Pickup and Marker hang
    // straight off the base element class, so they get none of the entity properties above.
    pManager->AddKindClass({ELEMENT_OBJECT, pGame->NewClass("Object", pPhysical)});
    pManager->AddKindClass({ELEMENT_BUILDING, pGame->NewClass("Building", pEntity)});
    pManager->AddKindClass({ELEMENT_BLIP, pGame->NewClass("Blip", pElement)});
    pManager->AddKindClass({ELEMENT_PICKUP, pGame->NewClass("Pickup", pElement)});
    pManager->AddKindClass({ELEMENT_MARKER, pGame->NewClass("Marker", pElement)});
    // CarGenerator is only added to the namespace; no kind pairing is registered for it.
    pGame->NewClass("CarGenerator", pElement); // no element kind is made for it
    // The ped and vehicle registrations ask the manager for the ELEMENT_PHYSICAL class as their
    // parent, so these pairings need to be in place before those registrations run.
    pManager->AddKindClass({ELEMENT_PHYSICAL, pPhysical});
    pManager->AddKindClass({ELEMENT_ENTITY, pEntity});
}
