// The <database> elements of server.xml: named connections that resources open by name, so that
// credentials stay out of resource code.
#include <strings.h>

#include <cstdlib>

#include "Engine/Context.h"
#include "Engine/ElementChunk.h"
#include "Scripting/Databases.h"

namespace Tarnwell3D
{

namespace
{
// An attribute that is present but empty comes back as an empty string, not as the default. Length
// is passed so the value is copied by its reported size rather than up to the first zero byte.
std::string ReadAttribute(const CElementChunk* pElement, const char* pszName, const char* pszDefault = "")
{
    size_t Length = 0;
    const char* pszValue = pElement->Attribute(pszName, &Length);
    return pszValue ? std::string(pszValue, Length) : std::string(pszDefault);
}

// The settings of one element; false after logging why it is skipped.
bool ReadOne(const CElementChunk* pElement, tDatabaseSettings& Settings)
{
    // Both a missing and an empty name attribute end up empty here and are refused the same way.
    Settings.m_Name = ReadAttribute(pElement, "name");
    if (Settings.m_Name.empty())
    {
        Context::LogError("Database in config without name attribute!");
        return false;
    }
    // Open treats any target holding "/" or "." as a file path, so a connection named "game.db"
    // could never be reached by name.
    if (Settings.m_Name.find_first_of("/.") != std::string::npos)
    {
        Context::LogError("Database %s in config: a name must not hold \"/\" or \".\"", Settings.m_Name.c_str());
        return false;
    }
    Settings.m_Type = ReadAttribute(pElement, "type");
    const char* pszType = Settings.m_Type.c_str();
    // strcasecmp makes the type case-insensitive ("SQLite" matches). A SQLite entry returns here,
    // so host, port, user, password and database are never read for it.
    if (strcasecmp(pszType, "sqlite") == 0)
    {
        Settings.m_Path = ReadAttribute(pElement, "path");
        if (Settings.m_Path.empty())
        {
            Context::LogError("Database %s in config without path attribute!", Settings.m_Name.c_str());
            return false;
        }
        return true;
    }
    // A missing type attribute reads as "" and is refused here.
    if (strcasecmp(pszType, "mariadb") != 0 && strcasecmp(pszType, "mysql") != 0)
    {
        Context::LogError("Database %s in config has the unknown type \"%s\" (sqlite, mariadb or mysql)",
                          Settings.m_Name.c_str(), pszType);
        return false;
    }
    Settings.m_Host = ReadAttribute(pElement, "host", "127.0.0.1");
    // strtol stops at the first non-digit: "3306x" gives 3306, while "abc" gives 0 and is refused.
    // The range check runs before the cast, so 65536 is refused instead of wrapping to 0.
    const long Port = strtol(ReadAttribute(pElement, "port", "3306").c_str(), nullptr, 10);
    if (Port <= 0 || Port > 65535)
    {
        Context::LogError("Database %s in config: port must be 1 to 65535", Settings.m_Name.c_str());
        return false;
    }
    Settings.m_Port = static_cast<uint16_t>(Port);
    Settings.m_User = ReadAttribute(pElement, "user");
    Settings.m_Password = ReadAttribute(pElement, "password");
    Settings.m_Database = ReadAttribute(pElement, "database");
    return true;
}
} // namespace

std::vector<tDatabaseSettings> ReadDatabaseSettings(const CElementChunk* pRoot)
{
    std::vector<tDatabaseSettings> Connections;
    for (const CElementChunk* pElement = pRoot ? pRoot->FirstChildElement("database") : nullptr; pElement != nullptr;
         pElement = pElement->NextSiblingElement("database"))
    {
        tDatabaseSettings Settings;
        if (!ReadOne(pElement, Settings))
            continue;
        // Accepted entries stay in order, so a repeated name keeps the earlier one and drops each
        // later one.
        bool bTaken = false;
        for (const tDatabaseSettings& Earlier : Connections)
            bTaken = bTaken || Earlier.m_Name == Settings.m_Name;
        if (bTaken)
        {
            Context::LogError("Database %s is declared twice in config; the first one counts", Settings.m_Name.c_str());
            continue;
        }
        // Only SQLite entries have a path, and ReadOne refuses an empty one, so an empty path
        // marks a network entry. The password is left out of both log lines.
        if (Settings.m_Path.empty())
            Context::Log("Database %s: %s %s@%s:%u/%s", Settings.m_Name.c_str(), Settings.m_Type.c_str(),
                         Settings.m_User.c_str(), Settings.m_Host.c_str(), Settings.m_Port,
                         Settings.m_Database.c_str());
        else
            Context::Log("Database %s: sqlite %s", Settings.m_Name.c_str(), Settings.m_Path.c_str());
        Connections.push_back(std::move(Settings));
    }
    return Connections;
}

} // namespace Tarnwell3D
