// The element script interface assembled in one place: the constants and the registration order
// of its parts, which later parts rely on (the "gta" classes derive from "Element").
#include "Server/ScriptApi/ElementApi.h"

#include "Engine/DefineHandlers.h"
#include "Engine/Reflection.h"
#include "Multiplayer/NetworkId.h"
#include "Scripting/Scripting.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;

void RegisterElementApi(CScripting* pScripting, CGTAServerManager* pElements)
{
    CDefineHandlers& Defines = pScripting->GetDefineHandlers();
    Defines.Define("INVALID_NETWORK_ID", INVALID_NETWORK_ID);
    Defines.Define("INVALID_CLIENT_ID", -1);
    Defines.Define("CHAT_TYPE_NONE", 0);
    Defines.Define("CHAT_TYPE_CHAT", 1);
    Defines.Define("CHAT_TYPE_INFO", 2);
    Defines.Define("CHAT_TYPE_DEBUG", 3);
    ReflectedNamespace* pGlobal = pScripting->GetGlobal();
    tElementApiContext Api{pGlobal, nullptr, pElements};
    RegisterElementClass(Api);
    RegisterClientClass(Api);
    Api.m_pGame = pGlobal->AddNamespace("gta");
    Api.m_pGame->SetAlias("game");
    RegisterEntityClasses(Api);
    RegisterVehicleClasses(Api);
    RegisterPedClasses(Api);
    RegisterCreationFunctions(Api);
    RegisterLookupFunctions(Api);
}
