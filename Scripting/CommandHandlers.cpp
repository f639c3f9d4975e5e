// CCommandHandlers: the registry, line splitting and trust.
#include "Scripting/CommandHandlers.h"

#include <cstring>

#include "Engine/CRC32.h"

namespace Tarnwell3D
{

namespace
{
// Handlers are stored only under this 32-bit CRC of the name, so the map keeps no name text for
// lookups. Two names with the same hash count as one, and the second is refused as taken.
uint32_t GetCommandKey(const char* pszName)
{
    return CRC32Hash::GetHash(pszName, strlen(pszName), true);
}

// Carriage return and line feed both count, so "\r\n", "\n" and a lone "\r" are all trimmed or
// split on alike.
bool IsLineEnd(char Character)
{
    return Character == '\r' || Character == '\n';
}
} // namespace

// Keeps the name and its hash on the handler itself; the registry calls this only once the key is
// free or has just been vacated.
void CCommandHandler::SetName(const char* pszName, uint32_t Key)
{
    m_Name = pszName;
    m_Key = Key;
}

CCommandHandlers::CCommandHandlers(CResourceMgr* pMgr) : m_pMgr(pMgr) {}

CCommandHandlers::~CCommandHandlers() = default;

bool CCommandHandlers::AddCommandHandler(CCommandHandler* pHandler, const char* pszName)
{
    // Ownership is taken before any check, so every early return below deletes the handler.
    std::shared_ptr<CCommandHandler> pOwned(pHandler);
    if (pszName == nullptr || pszName[0] == '\0')
        return false;
    const uint32_t Key = GetCommandKey(pszName);
    // A taken name is never overridden here; only AddResourceHandler replaces, and only a handler
    // of the same resource.
    if (m_Handlers.count(Key) != 0)
        return false;
    pOwned->SetName(pszName, Key);
    m_Handlers.emplace(Key, std::move(pOwned));
    return true;
}

bool CCommandHandlers::AddCommandHandler(CCallableCommandHandler::tCallable Callable, const char* pszName)
{
    return AddCommandHandler(new CCallableCommandHandler(std::move(Callable)), pszName);
}

bool CCommandHandlers::AddResourceHandler(CCommandHandler* pHandler, const char* pszName, bool bReplace)
{
    std::shared_ptr<CCommandHandler> pOwned(pHandler);
    if (pszName == nullptr || pszName[0] == '\0')
        return false;
    const uint32_t Key = GetCommandKey(pszName);
    auto Existing = m_Handlers.find(Key);
    if (Existing != m_Handlers.end())
    {
        // Replacing needs both bReplace and the same resource as the installed handler, so a
        // native handler (null resource) gives way only to another null-resource handler.
        if (!bReplace || Existing->second->GetResource() != pHandler->GetResource())
            return false;
        m_Handlers.erase(Existing); // a running handler stays alive through its caller's copy
    }
    pOwned->SetName(pszName, Key);
    m_Handlers.emplace(Key, std::move(pOwned));
    return true;
}

void CCommandHandlers::AddUnhandledCmdProc(CCommandHandler* pHandler)
{
    // The previous fallback is released here, unless a running RunUnhandled still holds its own
    // copy.
    m_pUnhandled.reset(pHandler);
}

void CCommandHandlers::AddUnhandledCmdProc(CCallableCommandHandler::tCallable Callable)
{
    AddUnhandledCmdProc(new CCallableCommandHandler(std::move(Callable)));
}

bool CCommandHandlers::RemoveCommandHandler(const char* pszName, CResource* pResource)
{
    if (pszName == nullptr)
        return false;
    auto Found = m_Handlers.find(GetCommandKey(pszName));
    if (Found == m_Handlers.end() || Found->second->GetResource() != pResource)
        return false;
    m_Handlers.erase(Found);
    return true;
}

size_t CCommandHandlers::RemoveHandlers(CResource* pResource)
{
    size_t Removed = 0;
    for (auto Entry = m_Handlers.begin(); Entry != m_Handlers.end();)
    {
        // A null resource matches nothing, so native handlers survive this overload; only
        // RemoveHandlers() clears those.
        if (pResource != nullptr && Entry->second->GetResource() == pResource)
        {
            // erase returns the following entry, which is why the loop advances only in the else
            // branch.
            Entry = m_Handlers.erase(Entry);
            ++Removed;
        }
        else
            ++Entry;
    }
    return Removed;
}

void CCommandHandlers::RemoveHandlers()
{
    m_Handlers.clear();
    m_pUnhandled.reset();
}

bool CCommandHandlers::HasCommandHandler(const char* pszName) const
{
    return pszName != nullptr && m_Handlers.count(GetCommandKey(pszName)) != 0;
}

std::shared_ptr<CCommandHandler> CCommandHandlers::GetCommandHandler(const char* pszName) const
{
    if (pszName == nullptr)
        return nullptr;
    auto Found = m_Handlers.find(GetCommandKey(pszName));
    return Found == m_Handlers.end() ? nullptr : Found->second;
}

void CCommandHandlers::PopLogger()
{
    if (!m_Loggers.empty())
        m_Loggers.pop_back();
}

bool CCommandHandlers::Trigger(const char* pszCommand, const char* pszParameters, CBaseObject* pClient, bool bTrusted)
{
    // The copy keeps the handler alive while it runs, even when it removes itself or its resource.
    std::shared_ptr<CCommandHandler> pHandler = GetCommandHandler(pszCommand);
    // A refused console-only command returns false, just like an unknown one, so the callers hand
    // both to the fallback.
    if (pHandler == nullptr || (pHandler->IsConsoleOnly() && !bTrusted))
        return false;
    char szParameters[kMaxParameters + 1];
    const char* pszPassed = nullptr;
    if (pszParameters != nullptr)
    {
        // Longer text is cut at 255 bytes. Example: "Bob\r\n" gives Length 5, trimming leaves 3,
        // and the handler receives "Bob"; the caller's text is not changed.
        size_t Length = strnlen(pszParameters, kMaxParameters);
        memcpy(szParameters, pszParameters, Length);
        while (Length > 0 && IsLineEnd(szParameters[Length - 1]))
            --Length;
        szParameters[Length] = '\0';
        pszPassed = szParameters;
    }
    // Null parameters stay null here; ConsoleCommandOnly passes "" instead when the line had no
    // separator.
    pHandler->Execute(pszCommand, pszPassed, pClient);
    return true;
}

void CCommandHandlers::RunUnhandled(const char* pszCommand, const char* pszParameters, CBaseObject* pClient,
                                    bool bTrusted)
{
    // The copy keeps the fallback alive even if it installs a new fallback while it runs.
    std::shared_ptr<CCommandHandler> pUnhandled = m_pUnhandled;
    if (pUnhandled != nullptr && (!pUnhandled->IsConsoleOnly() || bTrusted))
        pUnhandled->Execute(pszCommand, pszParameters, pClient);
}

bool CCommandHandlers::ConsoleCommandOnly(const char* pszLine, CBaseObject* pClient, bool bTrusted)
{
    if (pszLine == nullptr)
        return false;
    char szLine[kMaxLine + 2]; // 256 characters and the terminator
    // Direct callers may pass more than ConsoleCommand allows; the copy is then cut at 256 bytes.
    const size_t Length = strnlen(pszLine, sizeof(szLine) - 1);
    memcpy(szLine, pszLine, Length);
    szLine[Length] = '\0';

    const char* pszParameters = nullptr; // no separator at all: the fallback sees null
    size_t CommandLength = 0;
    // Example: "kick Bob\n" stops at the space with CommandLength 4, the parameters point at
    // "Bob\n", and the terminator below turns szLine into "kick". "kick" alone leaves the
    // parameters null, while "kick\n" gives empty ones.
    while (CommandLength < Length && szLine[CommandLength] != ' ' && !IsLineEnd(szLine[CommandLength]))
        ++CommandLength;
    if (CommandLength < Length)
        pszParameters = szLine + CommandLength + 1;
    szLine[CommandLength] = '\0';

    const char* pszTriggered = pszParameters != nullptr ? pszParameters : "";
    // Parameter text over 255 bytes skips Trigger and goes to the fallback whole, as do unknown
    // and refused commands.
    if (strlen(pszTriggered) <= kMaxParameters && Trigger(szLine, pszTriggered, pClient, bTrusted))
        return true;
    // The fallback gets the untrimmed parameters, or null when the line had no space or line end.
    RunUnhandled(szLine, pszParameters, pClient, bTrusted);
    return false;
}

bool CCommandHandlers::ConsoleCommand(const char* pszLine, CBaseObject* pClient, bool bTrusted)
{
    // strnlen stops at 256 bytes, so an overlong line is refused without scanning all of it.
    if (pszLine == nullptr || pszLine[0] == '\0' || strnlen(pszLine, kMaxLine + 1) > kMaxLine)
        return false;
    // A lone "/" is refused; otherwise the slash is dropped before the command is split.
    if (pszLine[0] == '/')
        return pszLine[1] != '\0' && ConsoleCommandOnly(pszLine + 1, pClient, bTrusted);
    // Any other line, one starting with a space included, is chat: the whole line becomes the
    // parameters of "say".
    if (Trigger("say", pszLine, pClient, bTrusted))
        return true;
    RunUnhandled("say", pszLine, pClient, bTrusted);
    return false;
}

} // namespace Tarnwell3D
