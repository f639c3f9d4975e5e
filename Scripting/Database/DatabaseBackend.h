// IDatabaseBackend: one open connection to one database engine (SQLite or MariaDB/MySQL), the
// only place that knows which engine runs. A backend runs one statement at a time with bound
// parameters and hands back the rows as script values. Not synchronised: the connection that
// owns it (CDatabaseConnection) lets one thread at a time use it, the main thread or its worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/ArgumentArray.h"
#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

// What a server.xml <database> element declares, or what openDatabase asks for a file.
struct tDatabaseSettings
{
    std::string m_Name; // the connection's name in server.xml; empty for a script's own file
    std::string m_Type; // "sqlite" or "mariadb" ("mysql" is the same)
    std::string m_Path; // sqlite: the host path of the file, or ":memory:"
    std::string m_Host; // mariadb
    uint16_t m_Port = 3306;
    std::string m_User;
    std::string m_Password; // never logged, never shown to scripts
    std::string m_Database;
};

// The outcome of one statement.
struct tDatabaseResult
{
    Strong<CArgumentArray> m_pRows; // one CArgumentMap per row (column name to value); null when not asked for
    int64_t m_Changes = 0;          // rows the statement changed
    int64_t m_LastInsertId = 0;
};

class IDatabaseBackend
{
public:
    // Rows larger than this in total end the statement with an error instead of eating memory.
    static constexpr size_t kDefaultResultLimit = 64u << 20;

    virtual ~IDatabaseBackend() = default;

    // Runs one statement. `parameters` is null, a CArgumentArray (for "?" and "?NNN") or a
    // CArgumentMap (for ":name"); values are bound, never pasted into the text. With bWantRows the
    // rows come back in result.m_pRows. On failure returns false with a readable reason in error;
    // the connection stays usable (a lost server connection is tried again on the next call).
    virtual bool Run(const std::string& sql, const CArgument* parameters, bool bWantRows, tDatabaseResult& result,
                     std::string& error) = 0;
    // A statement that runs longer is interrupted with an error; 0 turns the limit off.
    virtual void SetStatementTimeout(uint32_t milliseconds) = 0;
    void SetResultLimit(size_t bytes) { m_ResultLimit = bytes; }
    // True when statements run in this process on local files (SQLite): running one on the main
    // thread never waits on a network.
    virtual bool IsLocal() const = 0;

protected:
    size_t m_ResultLimit = kDefaultResultLimit;
};

// Opens the database the settings describe; null with the reason in error (which never holds the
// password). A MariaDB backend connects on its first statement, so a server that is down now
// fails that statement instead.
std::unique_ptr<IDatabaseBackend> OpenDatabaseBackend(const tDatabaseSettings& settings, std::string& error);

// The reason a parameter cannot be bound, shared by the backends.
std::string DescribeUnbindable(const CArgument* value, const std::string& parameter);

} // namespace Tarnwell3D
