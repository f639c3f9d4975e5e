// CSqliteBackend: SQLite through its C API, with prepared statements kept per SQL text so that a
// statement a script runs in a loop is compiled once.
#include "Scripting/Database/SqliteBackend.h"

#include <sqlite3.h>

#include <cstring>

#include "Engine/ArgumentMap.h"

namespace Tarnwell3D
{

namespace
{
// Rough bytes a value and a row hold, for the result limit.
constexpr size_t kValueOverhead = 48;
// Nominal costs counted by Step against m_ResultLimit, not measured memory: a row of two integer
// columns counts 64 + 2 × 48 = 160 bytes.
constexpr size_t kRowOverhead = 64;

// Attaching another file would reach past the path rules openDatabase enforces.
int Authorize(void*, int action, const char*, const char*, const char*, const char*)
{
    // Any other action is allowed. Denying makes preparing an ATTACH or DETACH fail with an
    // authorization error.
    return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

bool IsBlank(const char* text)
{
    // Semicolons count as blank, so "SELECT 1;" and "SELECT 1; ;" each pass as a single statement.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == ';')
        ++text;
    return *text == '\0';
}

CArgument* ReadColumn(sqlite3_stmt* statement, int column, size_t& bytes)
{
    // The overhead is counted for every value, NULL included; only text and blobs add their
    // length.
    bytes += kValueOverhead;
    switch (sqlite3_column_type(statement, column))
    {
    case SQLITE_INTEGER:
        return new CArgumentLongInteger(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return new CArgumentDouble(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
    case SQLITE_BLOB:
    {
        // Blobs reach scripts as strings: every language keeps bytes in its strings.
        const void* data = sqlite3_column_blob(statement, column);
        // Length is read after the pointer so that it measures the form of the value just fetched.
        const size_t length = static_cast<size_t>(sqlite3_column_bytes(statement, column));
        bytes += length;
        return new CArgumentString(static_cast<const char*>(data), length);
    }
    default:
        // SQLITE_NULL lands here and becomes nil.
        return new CArgument(ARGUMENT_NIL);
    }
}
} // namespace

CSqliteBackend::~CSqliteBackend()
{
    // Every cached statement is finalized first; sqlite3_close_v2 would otherwise keep the
    // connection alive until they were.
    for (auto& entry : m_Statements)
        sqlite3_finalize(entry.second.m_pStatement);
    sqlite3_close_v2(m_pDatabase);
}

std::unique_ptr<CSqliteBackend> CSqliteBackend::Open(const std::string& path, std::string& error)
{
    sqlite3* database = nullptr;
    // NOMUTEX leaves the connection without internal locking, so only one thread may use it at a
    // time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK)
    {
        // SQLite may hand back a handle even when opening fails; only without one is the cause
        // taken as lack of memory. sqlite3_close_v2 on null does nothing.
        error = database ? sqlite3_errmsg(database) : "out of memory";
        sqlite3_close_v2(database);
        return nullptr;
    }
    // The backend owns the handle from here, so each later failing return closes the database
    // through the destructor.
    std::unique_ptr<CSqliteBackend> backend(new CSqliteBackend(database));
    sqlite3_extended_result_codes(database, 1);
    sqlite3_busy_timeout(database, kBusyTimeoutMs);
    // No single value may outgrow the result limit: a script's randomblob(1e9) fails, not the server.
    sqlite3_limit(database, SQLITE_LIMIT_LENGTH, static_cast<int>(kDefaultResultLimit));
    sqlite3_set_authorizer(database, Authorize, nullptr);
    // Every 1000 virtual machine instructions SQLite calls OnProgress with this backend, which
    // owns the connection and so outlives it.
    sqlite3_progress_handler(database, 1000, OnProgress, backend.get());
    // The journal mode reads the file's header: a file that is no database fails here.
    tDatabaseResult ignored;
    // These run before any timeout is set, so no deadline applies; they also take two of the
    // cache's places.
    if (!backend->Run("PRAGMA journal_mode=WAL", nullptr, false, ignored, error) ||
        !backend->Run("PRAGMA foreign_keys=ON", nullptr, false, ignored, error))
        return nullptr;
    return backend;
}

int CSqliteBackend::OnProgress(void* backend)
{
    CSqliteBackend* self = static_cast<CSqliteBackend*>(backend);
    // A zero timeout means no limit. A nonzero return makes sqlite3_step fail with
    // SQLITE_INTERRUPT; the flag lets Step tell that apart from other errors.
    if (self->m_TimeoutMs == 0 || Clock::now() < self->m_Deadline)
        return 0;
    self->m_bTimedOut = true;
    return 1;
}

std::string CSqliteBackend::LastError() const
{
    return sqlite3_errmsg(m_pDatabase);
}

sqlite3_stmt* CSqliteBackend::Prepare(const std::string& sql, std::string& error)
{
    // The key is the exact text: "SELECT 1" and "select 1" are separate entries.
    auto found = m_Statements.find(sql);
    if (found != m_Statements.end())
    {
        // splice moves the node to the front without invalidating the iterator stored in m_Use.
        m_Uses.splice(m_Uses.begin(), m_Uses, found->second.m_Use);
        return found->second.m_pStatement;
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // The length includes the terminating NUL, which spares SQLite a copy of the text.
    if (sqlite3_prepare_v3(m_pDatabase, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                           &statement, &tail) != SQLITE_OK)
    {
        error = LastError();
        return nullptr;
    }
    // Text that is empty or only a comment compiles to no statement without an error.
    if (statement == nullptr)
    {
        error = "the text holds no SQL statement";
        return nullptr;
    }
    // For "SELECT 1; DELETE FROM t" the compiled first statement is finalized here and never
    // cached.
    if (tail != nullptr && !IsBlank(tail))
    {
        sqlite3_finalize(statement);
        error = "only one statement at a time: run each statement by itself";
        return nullptr;
    }
    // When 32 statements are cached, the least recently used one is finalized and dropped first;
    // m_Statements and m_Uses always hold the same texts.
    if (m_Statements.size() >= kStatementCacheSize)
    {
        auto oldest = m_Statements.find(m_Uses.back());
        sqlite3_finalize(oldest->second.m_pStatement);
        m_Statements.erase(oldest);
        m_Uses.pop_back();
    }
    m_Uses.push_front(sql);
    m_Statements.emplace(sql, tCached{statement, m_Uses.begin()});
    return statement;
}

bool CSqliteBackend::BindValue(sqlite3_stmt* statement, int index, const CArgument* value, std::string& error)
{
    int status = SQLITE_OK;
    switch (value->GetType())
    {
    case ARGUMENT_NIL:
    case ARGUMENT_UNDEFINED:
        status = sqlite3_bind_null(statement, index);
        break;
    case ARGUMENT_BOOLEAN:
        // SQLite has no boolean type, so true and false are stored as 1 and 0.
        status = sqlite3_bind_int(statement, index, value->ToBoolean() ? 1 : 0);
        break;
    case ARGUMENT_INTEGER:
    case ARGUMENT_LONGINTEGER:
    {
        int64_t number = 0;
        value->ToNumber(number);
        status = sqlite3_bind_int64(statement, index, number);
        break;
    }
    case ARGUMENT_FLOAT:
    case ARGUMENT_DOUBLE:
    {
        double number = 0;
        value->ToNumber(number);
        status = sqlite3_bind_double(statement, index, number);
        break;
    }
    case ARGUMENT_STRING:
    {
        size_t length = 0;
        const char* text = value->ToString(&length);
        // The arguments outlive the statement's run, so SQLite need not copy them.
        status = sqlite3_bind_text64(statement, index, text, length, SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    case ARGUMENT_BYTES:
    {
        const CArgumentBytes* bytes = static_cast<const CArgumentBytes*>(value);
        status =
            sqlite3_bind_blob64(statement, index, bytes->GetBytes().data(), bytes->GetBytes().size(), SQLITE_STATIC);
        break;
    }
    default:
    {
        const char* name = sqlite3_bind_parameter_name(statement, index);
        error = DescribeUnbindable(value, name ? name : std::to_string(index));
        return false;
    }
    }
    if (status != SQLITE_OK)
    {
        error = LastError();
        return false;
    }
    return true;
}

bool CSqliteBackend::Bind(sqlite3_stmt* statement, const CArgument* parameters, std::string& error)
{
    // The count is the largest parameter index: "SELECT ?3" alone reports 3, and a name used twice
    // shares one index.
    const int count = sqlite3_bind_parameter_count(statement);
    if (parameters != nullptr && parameters->IsDictionary())
    {
        const CArgumentMap* named = static_cast<const CArgumentMap*>(parameters);
        for (int index = 1; index <= count; ++index)
        {
            const char* name = sqlite3_bind_parameter_name(statement, index);
            // A bare "?" has no name and "?NNN" is named with its '?', so a map cannot serve
            // positional parameters. Map entries the statement never uses are ignored.
            if (name == nullptr || name[0] == '?')
            {
                error = "parameter " + std::to_string(index) + " has no name: give the values as a list, not a map";
                return false;
            }
            // Skipping the first character drops the ':', '@' or '$', so ":id" is looked up as
            // "id".
            const CArgument* value = named->Get(name + 1);
            if (value == nullptr)
            {
                error = std::string("no value given for parameter ") + name;
                return false;
            }
            if (!BindValue(statement, index, value, error))
                return false;
        }
        return true;
    }
    // Anything that is not a map is read as a list; no parameters counts as zero values.
    const CArgumentArray* list = static_cast<const CArgumentArray*>(parameters);
    const size_t given = list ? list->GetCount() : 0;
    // The counts must match exactly: "SELECT ?3" needs three values even though two go unused.
    if (given != static_cast<size_t>(count))
    {
        error = "the statement takes " + std::to_string(count) + " parameter" + (count == 1 ? "" : "s") + ", " +
                std::to_string(given) + " given";
        return false;
    }
    for (int index = 1; index <= count; ++index)
        if (!BindValue(statement, index, list->GetAt(static_cast<size_t>(index - 1)), error))
            return false;
    return true;
}

bool CSqliteBackend::Step(sqlite3_stmt* statement, bool bWantRows, tDatabaseResult& result, std::string& error)
{
    const int columns = sqlite3_column_count(statement);
    std::vector<std::string> names;
    if (bWantRows)
    {
        // The array exists even when no row arrives, so a query with no matches returns an empty
        // list.
        result.m_pRows = Strong<CArgumentArray>::Adopt(new CArgumentArray());
        names.reserve(static_cast<size_t>(columns));
        for (int column = 0; column < columns; ++column)
        {
            const char* name = sqlite3_column_name(statement, column);
            names.emplace_back(name ? name : "");
        }
    }
    size_t bytes = 0;
    for (;;)
    {
        const int status = sqlite3_step(statement);
        if (status == SQLITE_DONE)
            return true;
        if (status != SQLITE_ROW)
        {
            error = m_bTimedOut ? "the statement ran longer than " + std::to_string(m_TimeoutMs) +
                                      " ms (scripttimeout) and was interrupted"
                                : LastError();
            return false;
        }
        if (!bWantRows)
            continue;
        CArgumentMap* row = new CArgumentMap(static_cast<size_t>(columns));
        bytes += kRowOverhead;
        for (int column = 0; column < columns; ++column)
            row->Set(names[static_cast<size_t>(column)], ReadColumn(statement, column, bytes));
        // The row is appended before the check, so dropping the array below also frees it.
        result.m_pRows->Append(row);
        if (bytes > m_ResultLimit)
        {
            // Shifting by 20 gives whole MiB: 16777216 bytes read as 16.
            error = "the result is larger than " + std::to_string(m_ResultLimit >> 20) +
                    " MiB: ask for fewer rows (LIMIT) or smaller columns";
            result.m_pRows = nullptr;
            return false;
        }
    }
}

bool CSqliteBackend::Run(const std::string& sql, const CArgument* parameters, bool bWantRows, tDatabaseResult& result,
                         std::string& error)
{
    sqlite3_stmt* statement = Prepare(sql, error);
    if (statement == nullptr)
        return false;
    // Both are reset for every run; a deadline computed from zero is ignored by OnProgress.
    m_bTimedOut = false;
    m_Deadline = Clock::now() + std::chrono::milliseconds(m_TimeoutMs);
    const bool ok = Bind(statement, parameters, error) && Step(statement, bWantRows, result, error);
    // Reset and cleared on success and failure alike, so the cached statement can run again and
    // keeps no pointer to the caller's strings bound with SQLITE_STATIC.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!ok)
        return false;
    // sqlite3_changes64 keeps the count of the last modifying statement, so a read-only one
    // reports 0 instead of that stale value.
    result.m_Changes = sqlite3_stmt_readonly(statement) ? 0 : sqlite3_changes64(m_pDatabase);
    // The rowid is per connection and stays unchanged by a statement that inserts nothing.
    result.m_LastInsertId = sqlite3_last_insert_rowid(m_pDatabase);
    return true;
}

} // namespace Tarnwell3D
