// CServerConfiguration: read access to the settings in server.xml. It wraps the document element
// (borrowed: the caller keeps the tree alive while the wrapper is used) and reads each key, a
// direct child element found by name without regard to case (the first one counts), as text.
// Used on the main thread during start-up only.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/ElementChunk.h"

class CServerConfiguration
{
public:
    explicit CServerConfiguration(const Tarnwell3D::CElementChunk* pRoot) : m_pRoot(pRoot) {}

    // The key's element (borrowed from the tree), or null when the key is missing.
    const Tarnwell3D::CElementChunk* GetElement(const char* pszName) const;
    // The key's text, or null when the key is missing or has no text.
    const char* GetText(const char* pszName) const;

    // The text, or the default when the key is missing or has no text.
    std::string GetStringValue(const char* pszName, const char* pszDefault) const;
    // strtol base 10 of the text (0 for text that is no number; beyond 32 bits it saturates), or the
    // default.
    int32_t GetInt32Value(const char* pszName, int32_t Default) const;
    // strtof of the text, or the default.
    float GetFloatValue(const char* pszName, float Default) const;
    // "true"/"1" give true, "false"/"0" give false; any other text, no text or no key gives the default.
    bool GetBoolValue(const char* pszName, bool Default) const;

    const Tarnwell3D::CElementChunk* GetRoot() const { return m_pRoot; }

private:
    const Tarnwell3D::CElementChunk* m_pRoot;
};

// Reads a whole base-10 number from 0 to 65535 (surrounding blanks allowed); false otherwise.
bool ParsePortNumber(const char* pszText, uint16_t* pValue);
// strtol base 10 of the text (0 for text that is no number), saturated to 32 bits so that a huge
// number stays huge and fails range checks instead of wrapping into them.
int32_t ParseInt32Text(const char* pszText);

// Both attributes of a list entry, such as a cvar's name and value (borrowed from the tree). When one is
// missing, logs "<pszLabel> in config without <attribute> attribute!" (with the first value after the
// label when only the second is missing) and returns false.
bool ReadAttributePair(const Tarnwell3D::CElementChunk* pEntry, const char* pszLabel, const char* pszFirst,
                       const char* pszSecond, const char** ppszFirst, const char** ppszSecond);
