// CServerConfiguration: finding a key without regard to case and reading its text as a string,
// number, port, float or boolean, with the default when the key or its text is missing.
#include "Server/App/ServerConfiguration.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "Engine/Context.h"
#include "Engine/StringManager.h"

using namespace Tarnwell3D;

bool ParsePortNumber(const char* pszText, uint16_t* pValue)
{
    if (pszText == nullptr)
        return false;
    while (isspace(static_cast<unsigned char>(*pszText)))
        ++pszText;
    // Requiring a leading digit also keeps strtoul away from "-1", which it would accept and wrap
    // to a huge value.
    if (!isdigit(static_cast<unsigned char>(*pszText))) // refuses signs as well as words
        return false;
    char* pszEnd = nullptr;
    // errno is cleared so that an ERANGE overflow from this call alone is detected.
    errno = 0;
    const unsigned long Value = strtoul(pszText, &pszEnd, 10);
    while (isspace(static_cast<unsigned char>(*pszEnd)))
        ++pszEnd;
    // For example, "8080 " passes, while "80x" and "65536" fail. On failure, *pValue is left as it
    // was.
    if (errno != 0 || *pszEnd != '\0' || Value > 65535)
        return false;
    *pValue = static_cast<uint16_t>(Value);
    return true;
}

int32_t ParseInt32Text(const char* pszText)
{
    const long Value = strtol(pszText, nullptr, 10);
    // Where long is wider than 32 bits, "3000000000" becomes 2147483647 instead of wrapping to a
    // negative value.
    return static_cast<int32_t>(std::clamp<long>(Value, INT32_MIN, INT32_MAX));
}

const CElementChunk* CServerConfiguration::GetElement(const char* pszName) const
{
    // With no root, every key reads as missing, so each getter returns its default.
    return m_pRoot != nullptr ? m_pRoot->FirstChildElement(pszName) : nullptr;
}

const char* CServerConfiguration::GetText(const char* pszName) const
{
    const CElementChunk* pElement = GetElement(pszName);
    return pElement != nullptr ? pElement->GetText() : nullptr;
}

std::string CServerConfiguration::GetStringValue(const char* pszName, const char* pszDefault) const
{
    const char* pszText = GetText(pszName);
    return pszText != nullptr ? pszText : pszDefault;
}

int32_t CServerConfiguration::GetInt32Value(const char* pszName, int32_t Default) const
{
    const char* pszText = GetText(pszName);
    if (pszText == nullptr)
        return Default;
    // Text that is present but not a number gives 0, not the default.
    return ParseInt32Text(pszText);
}

float CServerConfiguration::GetFloatValue(const char* pszName, float Default) const
{
    const char* pszText = GetText(pszName);
    return pszText != nullptr ? strtof(pszText, nullptr) : Default;
}

bool CServerConfiguration::GetBoolValue(const char* pszName, bool Default) const
{
    // bValue starts at Default, so the default comes back whenever the text is null or not a
    // recognised boolean.
    bool bValue = Default;
    StringManager::ToBoolean(GetText(pszName), &bValue);
    return bValue;
}

bool ReadAttributePair(const Tarnwell3D::CElementChunk* pEntry, const char* pszLabel, const char* pszFirst,
                       const char* pszSecond, const char** ppszFirst, const char** ppszSecond)
{
    *ppszFirst = pEntry->Attribute(pszFirst);
    *ppszSecond = pEntry->Attribute(pszSecond);
    // Both attributes are read before any check, and only the first missing one is logged, so an
    // entry lacking both gets a single error about the first.
    if (*ppszFirst == nullptr)
        Tarnwell3D::Context::LogError("%s in config without %s attribute!", pszLabel, pszFirst);
    else if (*ppszSecond == nullptr)
        Tarnwell3D::Context::LogError("%s %s in config without %s attribute!", pszLabel, *ppszFirst, pszSecond);
    return *ppszFirst != nullptr && *ppszSecond != nullptr;
}
