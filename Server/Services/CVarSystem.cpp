// CVarSystem: the store behind the case-insensitive cvar names, keyed by the CRC-32 of the
// lower-cased name so "Foo" and "foo" stay one entry.
#include "Server/Services/CVarSystem.h"

#include <cstring>

#include "Engine/CRC32.h"

using namespace Tarnwell3D;

uint32_t CVarSystem::KeyOf(const char* pszName)
{
    return CRC32Hash::GetHash(pszName, strlen(pszName), true);
}

void CVarSystem::Set(const char* pszName, const char* pszValue)
{
    auto Result = m_CVars.try_emplace(KeyOf(pszName), tCVar{pszName, pszValue});
    if (!Result.second)
        Result.first->second.m_Value = pszValue;
}

const char* CVarSystem::Get(const char* pszName) const
{
    auto It = m_CVars.find(KeyOf(pszName));
    return It != m_CVars.end() ? It->second.m_Value.c_str() : nullptr;
}
