// The backend factory (the one place that picks an engine by the settings' type) and the texts
// the backends share.
#include "Scripting/Database/DatabaseBackend.h"

#include <strings.h>

#include "Scripting/Database/MariaDbBackend.h"
#include "Scripting/Database/SqliteBackend.h"

namespace Tarnwell3D
{

std::unique_ptr<IDatabaseBackend> OpenDatabaseBackend(const tDatabaseSettings& settings, std::string& error)
{
    if (strcasecmp(settings.m_Type.c_str(), "sqlite") == 0)
        return CSqliteBackend::Open(settings.m_Path, error);
    if (strcasecmp(settings.m_Type.c_str(), "mariadb") == 0 || strcasecmp(settings.m_Type.c_str(), "mysql") == 0)
        return std::make_unique<CMariaDbBackend>(settings);
    error = "unknown database type '" + settings.m_Type + "' (sqlite, mariadb or mysql)";
    return nullptr;
}

std::string DescribeUnbindable(const CArgument* value, const std::string& parameter)
{
    return std::string("cannot bind a value of type ") + GetArgumentScriptTypeName(value->GetType()) +
           " to parameter " + parameter + ": only numbers, strings, booleans and null can be stored";
}

} // namespace Tarnwell3D
