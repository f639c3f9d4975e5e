// The chat functions scripts call (message, messageClient, messageAllExcept). Each receives the
// server as its user pointer.
#include "Server/ScriptApi/ChatFunctions.h"

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Multiplayer/NetMachine.h"
#include "Server/App/BaseServer.h"

using namespace Tarnwell3D;

namespace
{
constexpr uint32_t kDefaultChatColour = 0xFF00FF00; // opaque green

CBaseServer* Server(void* pUser)
{
    return static_cast<CBaseServer*>(pUser);
}

// The text (zero bytes kept) and the optional colour at ColourIndex; false after the argument error.
bool ReadMessage(CNativeState* pState, size_t ColourIndex, const char*& pszText, size_t& Length, uint32_t& Colour)
{
    pszText = pState->CheckString(0, &Length);
    Colour = kDefaultChatColour;
    return pszText != nullptr && (pState->IsNull(ColourIndex) || pState->CheckNumber(ColourIndex, Colour));
}

// The client argument at index 1; false after the argument error.
bool ReadClient(CNativeState* pState, CNetMachine** ppClient)
{
    *ppClient = dynamic_cast<CNetMachine*>(pState->CheckReferenceable(1));
    return *ppClient != nullptr || pState->TypeError("Client", 1);
}

bool FunctionMessage(CNativeState* pState, int, void* pUser)
{
    const char* pszText;
    size_t Length;
    uint32_t Colour;
    if (!ReadMessage(pState, 1, pszText, Length, Colour))
        return false;
    Server(pUser)->SendChat(nullptr, pszText, Length, Colour);
    return true;
}

// A message for one client (the text, then the client) or for everyone but that client.
bool SendChatAboutClient(CNativeState* pState, void* pUser, bool bEveryoneElse)
{
    const char* pszText;
    size_t Length;
    uint32_t Colour;
    CNetMachine* pClient = nullptr;
    if (!ReadMessage(pState, 2, pszText, Length, Colour) || !ReadClient(pState, &pClient))
        return false;
    if (bEveryoneElse)
        Server(pUser)->SendChatExcept(pClient, pszText, Length, Colour);
    else
        Server(pUser)->SendChat(pClient, pszText, Length, Colour);
    return true;
}

bool FunctionMessageClient(CNativeState* pState, int, void* pUser)
{
    return SendChatAboutClient(pState, pUser, false);
}

bool FunctionMessageAllExcept(CNativeState* pState, int, void* pUser)
{
    return SendChatAboutClient(pState, pUser, true);
}
} // namespace

void RegisterChatFunctions(ReflectedNamespace* pGlobal, CBaseServer* pServer)
{
    pGlobal->RegisterFunction("message", "s|i", FunctionMessage, pServer);
    pGlobal->RegisterFunction("messageClient", "sx|i", FunctionMessageClient, pServer);
    pGlobal->RegisterFunction("messageAllExcept", "sx|i", FunctionMessageAllExcept, pServer);
}
