// The order of the script interface's parts: the element API makes "gta", which the world then
// extends, and the "server" namespace comes last, as scripts and the documentation list it.
#include "Server/ScriptApi/ScriptApi.h"

#include "Engine/Reflection.h"
#include "Server/App/GTAServer.h"
#include "Server/ScriptApi/BanFunctions.h"
#include "Server/ScriptApi/ChatFunctions.h"
#include "Server/ScriptApi/ElementApi.h"
#include "Server/ScriptApi/HttpFunctions.h"
#include "Server/ScriptApi/ServerNamespace.h"

using namespace Tarnwell3D;

void RegisterScriptApi(CGTAServer& Server)
{
    ReflectedNamespace* pGlobal = Server.GetScripting().GetGlobal();
    RegisterChatFunctions(pGlobal, &Server);
    RegisterHttpFunctions(pGlobal, &Server.GetHTTPMgr());
    AddBanCommands(&Server.GetCommandHandlers(), &Server.GetBanList());
    RegisterElementApi(&Server.GetScripting(), &Server.GetElements());
    RegisterWorldNamespace(pGlobal->AddNamespace("gta"), &Server.GetWorld());
    RegisterServerNamespace(pGlobal->AddNamespace("server"), Server);
}
