// CVarSystem: the server's cvars, name/value texts keyed by the CRC-32 of the lower-cased name, so
// "Foo" and "foo" are one cvar. Filled from server.xml and by scripts; sent whole to each joining
// client. Owned by the server; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class CVarSystem
{
public:
    struct tCVar
    {
        std::string m_Name; // as first given
        std::string m_Value;
    };

    // Adds the cvar or replaces the value of the cvar of that name (compared without regard to case).
    void Set(const char* pszName, const char* pszValue);
    // The value (borrowed until the cvar changes), or null when there is no such cvar.
    const char* Get(const char* pszName) const;
    size_t GetCount() const { return m_CVars.size(); }
    const std::unordered_map<uint32_t, tCVar>& GetAll() const { return m_CVars; }

private:
    static uint32_t KeyOf(const char* pszName);

    std::unordered_map<uint32_t, tCVar> m_CVars;
};
