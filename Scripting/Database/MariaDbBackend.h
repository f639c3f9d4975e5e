// CMariaDbBackend: a MariaDB or MySQL server through the Debian client library (libmariadb),
// behind IDatabaseBackend. It connects on its first statement and again after the server went
// away, prepares statements with parameters (placeholders rewritten to "?", kept per SQL text)
// and limits each statement with the server's own max_statement_time. One thread at a time: the
// connection's worker, since every call may wait on the network.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Scripting/Database/DatabaseBackend.h"
#include "Scripting/Database/SqlPlaceholders.h"

struct st_mysql;
struct st_mysql_stmt;

namespace Tarnwell3D
{

class CMariaDbBackend : public IDatabaseBackend
{
public:
    static constexpr unsigned kConnectTimeoutSeconds = 5;
    static constexpr size_t kStatementCacheSize = 32;

    explicit CMariaDbBackend(const tDatabaseSettings& settings);
    ~CMariaDbBackend() override;
    CMariaDbBackend(const CMariaDbBackend&) = delete;
    CMariaDbBackend& operator=(const CMariaDbBackend&) = delete;

    bool Run(const std::string& sql, const CArgument* parameters, bool bWantRows, tDatabaseResult& result,
             std::string& error) override;
    void SetStatementTimeout(uint32_t milliseconds) override;
    bool IsLocal() const override { return false; }

private:
    struct tPrepared
    {
        st_mysql_stmt* m_pStatement;
        std::vector<tSqlPlaceholder> m_Placeholders;
    };

    bool Connect(std::string& error);
    void Disconnect();
    // Records the client library's error; a lost connection is dropped so the next call reconnects.
    bool Fail(std::string& error);
    bool ApplyTimeout();
    // A statement without parameters, through the text protocol (which runs every statement).
    bool RunText(const std::string& sql, bool bWantRows, tDatabaseResult& result, std::string& error);
    bool RunPrepared(const std::string& sql, const CArgument* parameters, bool bWantRows, tDatabaseResult& result,
                     std::string& error);
    tPrepared* Prepare(const std::string& sql, std::string& error);
    bool FetchPrepared(st_mysql_stmt* statement, bool bWantRows, tDatabaseResult& result, std::string& error);
    bool ResultTooLarge(size_t bytes, tDatabaseResult& result, std::string& error) const;

    tDatabaseSettings m_Settings;
    st_mysql* m_pConnection = nullptr;
    uint32_t m_TimeoutMs = 0;
    std::unordered_map<std::string, tPrepared> m_Statements;
};

} // namespace Tarnwell3D
