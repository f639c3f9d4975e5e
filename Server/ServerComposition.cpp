// The composition root: the only place that picks the concrete transport and script engines and
// adds the script interface, so the server itself depends on the scripting facade and the
// transport interface alone.
#include "Server/ServerComposition.h"

#include "JSScripting/JSScripting.h"
#include "LuaScripting/LuaScripting.h"
#include "Network/ENetSystem.h"
#include "Server/ScriptApi/ScriptApi.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Tarnwell3D;

void InstallScripting(CGTAServer& Server)
{
    CScripting& Scripting = Server.GetScripting();
    Scripting.AddVM(CLuaScripting::GetId(), new CLuaScripting(&Scripting));
    Scripting.AddVM(CJSScripting::GetId(), new CJSScripting(&Scripting));
    Scripting.AddVM(CSqScripting::GetId(), new CSqScripting(&Scripting));
    // A script's os.exit asks for the orderly stop an operator's "quit" gets.
    Scripting.SetExitHandler(
        [&Server](int Status)
        {
            Context::Log("A script asked the server to stop (status %d)", Status);
            Server.RequestStop();
        });
    RegisterScriptApi(Server);
}

std::unique_ptr<CGTAServer> ComposeServer(Context* pContext, CNetSystem* pTransport)
{
    if (!pTransport)
        pTransport = new CENetSystem(nullptr); // the server's router becomes its event receiver
    std::unique_ptr<CGTAServer> pServer(new CGTAServer(pContext, pTransport));
    InstallScripting(*pServer);
    return pServer;
}
