// The element and client script interface: the generic "Element" and "Client" classes, the
// namespace "gta" with its element classes, creation and lookup functions, and the world under it.
// Each part registers against tElementApiContext; the element manager is the user pointer of
// every native, so the natives reach the server only through it. Main thread only, once, while
// the server is built.
#pragma once

class CGTAServerManager;
class CWorld;

namespace Tarnwell3D
{
class CScripting;
class ReflectedNamespace;
} // namespace Tarnwell3D

// Where each part registers and what its natives act on; all borrowed for the registration, and
// the manager (the natives' user pointer) outlives the facade's use of them.
struct tElementApiContext
{
    Tarnwell3D::ReflectedNamespace* m_pGlobal;
    Tarnwell3D::ReflectedNamespace* m_pGame; // "gta" (alias "game")
    CGTAServerManager* m_pElements;
};

// Everything below, in the order scripts and the documentation see it: the element and client
// constants, "Element", "Client", the "gta" classes (entities, vehicles, peds), creation and lookups.
void RegisterElementApi(Tarnwell3D::CScripting* pScripting, CGTAServerManager* pElements);

void RegisterElementClass(const tElementApiContext& Api);
void RegisterClientClass(const tElementApiContext& Api);
void RegisterEntityClasses(const tElementApiContext& Api);
void RegisterVehicleClasses(const tElementApiContext& Api);
void RegisterPedClasses(const tElementApiContext& Api);
void RegisterCreationFunctions(const tElementApiContext& Api);
void RegisterLookupFunctions(const tElementApiContext& Api);

// gta.World, gta.time, the weather and the bridge; the world is the natives' user pointer and
// outlives the facade's use of them. After RegisterElementApi, which made "gta".
void RegisterWorldNamespace(Tarnwell3D::ReflectedNamespace* pGame, CWorld* pWorld);
