// CSqliteBackend: a SQLite database file (or a private in-memory database) behind
// IDatabaseBackend: WAL journal, foreign keys on, a busy timeout so that a second process waits
// for the file instead of failing, prepared statements kept per SQL text, and a progress handler
// that interrupts a statement running past its deadline. One thread at a time (see the interface).
#pragma once

#include <chrono>
#include <list>
#include <string>
#include <unordered_map>

#include "Scripting/Database/DatabaseBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Tarnwell3D
{

class CSqliteBackend : public IDatabaseBackend
{
public:
    static constexpr int kBusyTimeoutMs = 5000;
    static constexpr size_t kStatementCacheSize = 32;

    ~CSqliteBackend() override;

    // Opens (creates) the file at the host path; null with the reason when it cannot be opened or
    // is no SQLite database.
    static std::unique_ptr<CSqliteBackend> Open(const std::string& path, std::string& error);

    bool Run(const std::string& sql, const CArgument* parameters, bool bWantRows, tDatabaseResult& result,
             std::string& error) override;
    void SetStatementTimeout(uint32_t milliseconds) override { m_TimeoutMs = milliseconds; }
    bool IsLocal() const override { return true; }

private:
    using Clock = std::chrono::steady_clock;

    explicit CSqliteBackend(sqlite3* database) : m_pDatabase(database) {}

    // A prepared statement for the text, from the cache or new (then cached); null with error set.
    sqlite3_stmt* Prepare(const std::string& sql, std::string& error);
    bool Bind(sqlite3_stmt* statement, const CArgument* parameters, std::string& error);
    bool BindValue(sqlite3_stmt* statement, int index, const CArgument* value, std::string& error);
    // Steps through the statement; collects rows when asked.
    bool Step(sqlite3_stmt* statement, bool bWantRows, tDatabaseResult& result, std::string& error);
    std::string LastError() const;
    static int OnProgress(void* backend);

    struct tCached
    {
        sqlite3_stmt* m_pStatement;
        std::list<std::string>::iterator m_Use;
    };

    sqlite3* m_pDatabase;
    uint32_t m_TimeoutMs = 0;
    Clock::time_point m_Deadline;
    bool m_bTimedOut = false;
    std::unordered_map<std::string, tCached> m_Statements;
    std::list<std::string> m_Uses; // most recently used first
};

} // namespace Tarnwell3D
