// CMariaDbBackend: the MariaDB client library's text protocol for statements without parameters
// and its prepared statements for the others, both turned into rows of script values.
#include "Scripting/Database/MariaDbBackend.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <cstdlib>
#include <cstring>

#include "Engine/ArgumentMap.h"

namespace Tarnwell3D
{

namespace
{
// The bytes each value adds to the result's size estimate on top of its own length; with
// kRowOverhead per row, this estimate is what m_ResultLimit is checked against.
constexpr size_t kValueOverhead = 48;
// The bytes each row adds to that estimate before its values are counted.
constexpr size_t kRowOverhead = 64;
// Every non-numeric result column of a prepared statement gets a buffer of this size for each run.
constexpr unsigned long kColumnBuffer = 256; // longer values are fetched again at their length

// After any of these codes the handle is useless; callers Disconnect, and the next Run's Connect
// opens a fresh connection.
bool IsConnectionLost(unsigned code)
{
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR ||
           code == CR_CONN_HOST_ERROR || code == ER_CONNECTION_KILLED;
}

// YEAR is read as an integer as well; DECIMAL, dates and every other type fall through to text.
bool IsIntegerField(enum_field_types type)
{
    return type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT || type == MYSQL_TYPE_LONG || type == MYSQL_TYPE_INT24 ||
           type == MYSQL_TYPE_LONGLONG || type == MYSQL_TYPE_YEAR;
}

bool IsRealField(enum_field_types type)
{
    return type == MYSQL_TYPE_FLOAT || type == MYSQL_TYPE_DOUBLE;
}

// A value of the text protocol, typed by its column.
CArgument* ReadTextValue(const MYSQL_FIELD& field, const char* text, unsigned long length, size_t& bytes)
{
    // The size is counted before the null check, so NULL values still add their overhead.
    bytes += kValueOverhead + length;
    // In the text protocol a null pointer in the row stands for SQL NULL.
    if (text == nullptr)
        return new CArgument(ARGUMENT_NIL);
    // Numbers arrive as text and are parsed here: "42" in an INT column becomes 42, "2.5" in a
    // DOUBLE becomes 2.5, while a DECIMAL "12.50" stays the string "12.50".
    if (IsIntegerField(field.type))
        return new CArgumentLongInteger(strtoll(text, nullptr, 10));
    if (IsRealField(field.type))
        return new CArgumentDouble(strtod(text, nullptr));
    // The length is passed so that zero bytes inside binary columns are kept.
    return new CArgumentString(text, length);
}

// Storage behind the binds of one statement's parameters.
struct tParameterBinds
{
    // The three vectors are sized before any bind takes an address into them, so the buffer
    // pointers stay valid; resizing one afterwards would move its elements.
    std::vector<MYSQL_BIND> m_Binds;
    std::vector<long long> m_Integers;
    std::vector<double> m_Reals;
};

bool BindParameter(MYSQL_BIND& bind, const CArgument* value, size_t slot, tParameterBinds& storage,
                   const std::string& parameter, std::string& error)
{
    switch (value->GetType())
    {
    case ARGUMENT_NIL:
    case ARGUMENT_UNDEFINED:
        bind.buffer_type = MYSQL_TYPE_NULL;
        return true;
    case ARGUMENT_BOOLEAN:
        // Booleans are stored as 1 or 0 in the 64-bit integer slot.
        storage.m_Integers[slot] = value->ToBoolean() ? 1 : 0;
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &storage.m_Integers[slot];
        return true;
    case ARGUMENT_INTEGER:
    case ARGUMENT_LONGINTEGER:
    {
        int64_t number = 0;
        // Converting to int64 lets both integer kinds share one slot type.
        value->ToNumber(number);
        storage.m_Integers[slot] = number;
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &storage.m_Integers[slot];
        return true;
    }
    case ARGUMENT_FLOAT:
    case ARGUMENT_DOUBLE:
        value->ToNumber(storage.m_Reals[slot]);
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &storage.m_Reals[slot];
        return true;
    case ARGUMENT_STRING:
    {
        size_t length = 0;
        // The text is not copied: the bind points into the argument, which must stay alive until
        // RunPrepared has executed the statement.
        bind.buffer = const_cast<char*>(value->ToString(&length));
        bind.buffer_length = static_cast<unsigned long>(length);
        bind.buffer_type = MYSQL_TYPE_STRING;
        return true;
    }
    case ARGUMENT_BYTES:
    {
        // Byte buffers go as BLOB and likewise point into the argument's own storage.
        const std::vector<uint8_t>& bytes = static_cast<const CArgumentBytes*>(value)->GetBytes();
        bind.buffer = const_cast<uint8_t*>(bytes.data());
        bind.buffer_length = static_cast<unsigned long>(bytes.size());
        bind.buffer_type = MYSQL_TYPE_BLOB;
        return true;
    }
    default:
        // Any other type fails the whole statement with the message the backends share.
        error = DescribeUnbindable(value, parameter);
        return false;
    }
}

// The values for the placeholders, by name from a map or by position from a list.
bool BindParameters(const std::vector<tSqlPlaceholder>& placeholders, const CArgument* parameters,
                    tParameterBinds& storage, std::string& error)
{
    const size_t count = placeholders.size();
    // Every vector gets one slot per placeholder, indexed alike by i, before any address is taken.
    storage.m_Binds.assign(count, MYSQL_BIND{});
    storage.m_Integers.assign(count, 0);
    storage.m_Reals.assign(count, 0.0);
    // A map binds by name; anything else, null included, is read as a list, and null counts as 0
    // values given.
    const bool named = parameters != nullptr && parameters->IsDictionary();
    const CArgumentArray* list = named ? nullptr : static_cast<const CArgumentArray*>(parameters);
    int expected = 0;
    // Positions are 1-based and may repeat or skip, and the list must hold exactly the highest
    // one. Example: "?1 ... ?3 ... ?1" expects 3 values, the third placeholder reuses the first
    // value, and the second value goes unused.
    for (const tSqlPlaceholder& placeholder : placeholders)
        expected = std::max(expected, placeholder.m_Position);
    const size_t given = list ? list->GetCount() : 0;
    // A map is not counted: extra keys are ignored, and a missing key is reported per placeholder
    // below.
    if (!named && given != static_cast<size_t>(expected))
    {
        error = "the statement takes " + std::to_string(expected) + " parameter" + (expected == 1 ? "" : "s") + ", " +
                std::to_string(given) + " given";
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const tSqlPlaceholder& placeholder = placeholders[i];
        const CArgument* value = nullptr;
        std::string label = std::to_string(placeholder.m_Position);
        if (named)
        {
            // A positional placeholder cannot be filled from a map.
            if (placeholder.m_Name.empty())
            {
                error = "parameter " + label + " has no name: give the values as a list, not a map";
                return false;
            }
            label = ":" + placeholder.m_Name;
            value = static_cast<const CArgumentMap*>(parameters)->Get(placeholder.m_Name.c_str());
            if (value == nullptr)
            {
                error = "no value given for parameter " + label;
                return false;
            }
        }
        else
            value = list->GetAt(static_cast<size_t>(placeholder.m_Position - 1));
        if (!BindParameter(storage.m_Binds[i], value, i, storage, label, error))
            return false;
    }
    return true;
}
} // namespace

CMariaDbBackend::CMariaDbBackend(const tDatabaseSettings& settings) : m_Settings(settings) {}

CMariaDbBackend::~CMariaDbBackend()
{
    Disconnect();
}

void CMariaDbBackend::Disconnect()
{
    for (auto& entry : m_Statements)
        mysql_stmt_close(entry.second.m_pStatement);
    m_Statements.clear();
    if (m_pConnection != nullptr)
        mysql_close(m_pConnection);
    m_pConnection = nullptr;
}

bool CMariaDbBackend::Connect(std::string& error)
{
    // Connection is lazy. A live handle returns at once, while a null one (never connected, or
    // dropped after a lost connection) connects again.
    if (m_pConnection != nullptr)
        return true;
    m_pConnection = mysql_init(nullptr);
    if (m_pConnection == nullptr)
    {
        error = "MariaDB: out of memory";
        return false;
    }
    const unsigned connectTimeout = kConnectTimeoutSeconds;
    // A server that stops answering is given up after the statement's own limit and a margin.
    const unsigned ioTimeout = (m_TimeoutMs == 0 ? 60u : m_TimeoutMs / 1000u + 5u);
    mysql_options(m_pConnection, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(m_pConnection, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
    mysql_options(m_pConnection, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    // utf8mb4 lets four-byte characters pass unchanged.
    mysql_options(m_pConnection, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const my_bool noLocalFiles = 0;
    mysql_options(m_pConnection, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles); // LOAD DATA LOCAL would read our files
    if (mysql_real_connect(m_pConnection, m_Settings.m_Host.c_str(), m_Settings.m_User.c_str(),
                           m_Settings.m_Password.c_str(), m_Settings.m_Database.c_str(), m_Settings.m_Port, nullptr,
                           0) == nullptr)
    {
        // The message names host, port and the library's text, never the user or password.
        error = std::string("MariaDB: cannot connect to ") + m_Settings.m_Host + ":" +
                std::to_string(m_Settings.m_Port) + ": " + mysql_error(m_pConnection);
        // Closing and nulling the handle makes the next Run try to connect again.
        mysql_close(m_pConnection);
        m_pConnection = nullptr;
        return false;
    }
    // The result is ignored: a server that takes neither setting still leaves the connection
    // usable.
    ApplyTimeout();
    return true;
}

bool CMariaDbBackend::Fail(std::string& error)
{
    // The text is read before Disconnect closes the handle mysql_error reads from.
    error = std::string("MariaDB: ") + mysql_error(m_pConnection);
    if (IsConnectionLost(mysql_errno(m_pConnection)))
        Disconnect();
    return false;
}

void CMariaDbBackend::SetStatementTimeout(uint32_t milliseconds)
{
    // Stored first so that a later Connect applies it; a live connection gets it at once.
    m_TimeoutMs = milliseconds;
    if (m_pConnection != nullptr)
        ApplyTimeout();
}

bool CMariaDbBackend::ApplyTimeout()
{
    // MariaDB counts seconds (fractions allowed), MySQL milliseconds (reads only); one of the two
    // is unknown to the server and fails harmlessly.
    const std::string mariadb = "SET SESSION max_statement_time=" + std::to_string(m_TimeoutMs / 1000.0);
    const std::string mysql = "SET SESSION max_execution_time=" + std::to_string(m_TimeoutMs);
    const bool ok = mysql_real_query(m_pConnection, mariadb.c_str(), mariadb.size()) == 0;
    // The MySQL form is sent only when the MariaDB one failed; true when either was accepted.
    return ok || mysql_real_query(m_pConnection, mysql.c_str(), mysql.size()) == 0;
}

bool CMariaDbBackend::ResultTooLarge(size_t bytes, tDatabaseResult& result, std::string& error) const
{
    if (bytes <= m_ResultLimit)
        return false;
    // The limit is shown in whole MiB through >> 20: the default 64 << 20 reads "64 MiB".
    error = "the result is larger than " + std::to_string(m_ResultLimit >> 20) +
            " MiB: ask for fewer rows (LIMIT) or smaller columns";
    // The rows are dropped so a partial result never reaches the caller.
    result.m_pRows = nullptr;
    return true;
}

bool CMariaDbBackend::Run(const std::string& sql, const CArgument* parameters, bool bWantRows, tDatabaseResult& result,
                          std::string& error)
{
    if (!Connect(error))
        return false;
    // An empty list counts as no parameters, but any map, even an empty one, counts as parameters.
    const bool hasParameters = parameters != nullptr && (parameters->IsDictionary() ||
                                                         static_cast<const CArgumentArray*>(parameters)->GetCount());
    // Any '?' or ':' anywhere in the text, even inside a quoted literal, takes the prepared path;
    // "SELECT '10:00'" is prepared though it binds nothing.
    if (!hasParameters && sql.find_first_of("?:") == std::string::npos)
        return RunText(sql, bWantRows, result, error);
    return RunPrepared(sql, parameters, bWantRows, result, error);
}

bool CMariaDbBackend::RunText(const std::string& sql, bool bWantRows, tDatabaseResult& result, std::string& error)
{
    if (mysql_real_query(m_pConnection, sql.data(), sql.size()) != 0)
        return Fail(error);
    // mysql_use_result streams rows from the server instead of storing them all; it is null when
    // the statement has no result set or storing failed.
    MYSQL_RES* rows = mysql_use_result(m_pConnection);
    // The list exists even for statements without rows, so a caller asking for rows gets an empty
    // list.
    if (bWantRows)
        result.m_pRows = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    if (rows != nullptr)
    {
        const unsigned columns = mysql_num_fields(rows);
        const MYSQL_FIELD* fields = mysql_fetch_fields(rows);
        size_t bytes = 0;
        bool tooLarge = false;
        while (MYSQL_ROW row = mysql_fetch_row(rows))
        {
            if (!bWantRows || tooLarge)
                continue; // every row must be read before the next statement
            const unsigned long* lengths = mysql_fetch_lengths(rows);
            CArgumentMap* map = new CArgumentMap(columns);
            bytes += kRowOverhead;
            for (unsigned column = 0; column < columns; ++column)
                map->Set(fields[column].name, ReadTextValue(fields[column], row[column], lengths[column], bytes));
            result.m_pRows->Append(map);
            // The check runs after each row, so the row that crosses the limit is counted, then
            // every row is dropped; the loop keeps reading only to drain.
            tooLarge = ResultTooLarge(bytes, result, error);
        }
        // An error during fetching, such as a connection lost mid-stream, shows only here, after
        // the loop ended on a null row.
        const bool failed = mysql_errno(m_pConnection) != 0;
        mysql_free_result(rows);
        // A fetch error replaces any size message already in error.
        if (failed)
            return Fail(error);
        if (tooLarge)
            return false;
    }
    else if (mysql_field_count(m_pConnection) != 0)
        return Fail(error);
    // Changes stay 0 for statements that returned rows; only others report affected rows.
    result.m_Changes = rows ? 0 : static_cast<int64_t>(mysql_affected_rows(m_pConnection));
    result.m_LastInsertId = static_cast<int64_t>(mysql_insert_id(m_pConnection));
    return true;
}

CMariaDbBackend::tPrepared* CMariaDbBackend::Prepare(const std::string& sql, std::string& error)
{
    // The cache is keyed by the exact SQL text; a hit reuses the statement and its placeholder
    // list, with no rewrite and no round trip to the server.
    auto found = m_Statements.find(sql);
    if (found != m_Statements.end())
        return &found->second;
    tPrepared prepared;
    std::string rewritten;
    // The placeholder list built here goes with the cached statement and is what BindParameters
    // fills on every run.
    if (!RewritePlaceholders(sql, rewritten, prepared.m_Placeholders, error))
        return nullptr;
    prepared.m_pStatement = mysql_stmt_init(m_pConnection);
    if (prepared.m_pStatement == nullptr)
    {
        Fail(error);
        return nullptr;
    }
    if (mysql_stmt_prepare(prepared.m_pStatement, rewritten.data(), rewritten.size()) != 0)
    {
        // The error is read before the statement handle is closed.
        error = std::string("MariaDB: ") + mysql_stmt_error(prepared.m_pStatement);
        const unsigned code = mysql_stmt_errno(prepared.m_pStatement);
        mysql_stmt_close(prepared.m_pStatement);
        if (IsConnectionLost(code))
            Disconnect();
        return nullptr;
    }
    // Reaching the cache size closes and empties the whole cache rather than evicting one entry;
    // the check runs only after a successful prepare.
    if (m_Statements.size() >= kStatementCacheSize)
    {
        for (auto& entry : m_Statements)
            mysql_stmt_close(entry.second.m_pStatement);
        m_Statements.clear();
    }
    return &m_Statements.emplace(sql, prepared).first->second;
}

bool CMariaDbBackend::RunPrepared(const std::string& sql, const CArgument* parameters, bool bWantRows,
                                  tDatabaseResult& result, std::string& error)
{
    tPrepared* prepared = Prepare(sql, error);
    if (prepared == nullptr)
        return false;
    MYSQL_STMT* statement = prepared->m_pStatement;
    // The bind storage lives in this frame until execution has read the values.
    tParameterBinds binds;
    if (!BindParameters(prepared->m_Placeholders, parameters, binds, error))
        return false;
    // A statement without placeholders skips bind_param, such as one whose only ':' sits in a
    // literal.
    if ((!binds.m_Binds.empty() && mysql_stmt_bind_param(statement, binds.m_Binds.data())) ||
        mysql_stmt_execute(statement) != 0)
    {
        error = std::string("MariaDB: ") + mysql_stmt_error(statement);
        if (IsConnectionLost(mysql_stmt_errno(statement)))
            Disconnect();
        return false;
    }
    if (!FetchPrepared(statement, bWantRows, result, error))
    {
        // Freeing and resetting after a partial fetch leaves the cached statement ready for its
        // next run.
        mysql_stmt_free_result(statement);
        mysql_stmt_reset(statement);
        return false;
    }
    const my_ulonglong changed = mysql_stmt_affected_rows(statement);
    // The library reports all bits set when there is no count to give, such as for row-returning
    // statements; that is reported as 0.
    result.m_Changes = changed == static_cast<my_ulonglong>(-1) ? 0 : static_cast<int64_t>(changed);
    result.m_LastInsertId = static_cast<int64_t>(mysql_stmt_insert_id(statement));
    mysql_stmt_free_result(statement);
    return true;
}

bool CMariaDbBackend::FetchPrepared(MYSQL_STMT* statement, bool bWantRows, tDatabaseResult& result, std::string& error)
{
    if (bWantRows)
        result.m_pRows = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    MYSQL_RES* metadata = mysql_stmt_result_metadata(statement);
    if (metadata == nullptr)
        return true; // no rows: an insert, update or delete
    const unsigned columns = mysql_num_fields(metadata);
    const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
    std::vector<MYSQL_BIND> binds(columns, MYSQL_BIND{});
    std::vector<long long> integers(columns);
    std::vector<double> reals(columns);
    // bind_result keeps pointers into these vectors, so none of them is resized afterwards.
    std::vector<std::string> texts(columns, std::string(kColumnBuffer, '\0'));
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    for (unsigned column = 0; column < columns; ++column)
    {
        MYSQL_BIND& bind = binds[column];
        // length receives the value's full length even when the buffer was too small; that is how
        // the longer values below are found.
        bind.length = &lengths[column];
        bind.is_null = &nulls[column];
        if (IsIntegerField(fields[column].type))
        {
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &integers[column];
            // The unsigned flag tells the library how the column's integers are signed when it
            // writes the 64-bit slot.
            bind.is_unsigned = (fields[column].flags & UNSIGNED_FLAG) != 0;
        }
        else if (IsRealField(fields[column].type))
        {
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &reals[column];
        }
        else
        {
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = texts[column].data();
            bind.buffer_length = kColumnBuffer;
        }
    }
    bool ok = mysql_stmt_bind_result(statement, binds.data()) == 0;
    size_t bytes = 0;
    while (ok)
    {
        // Status 1 is an error and MYSQL_NO_DATA ends the rows; anything else is treated as a row,
        // including the truncation status for a value longer than its buffer.
        const int status = mysql_stmt_fetch(statement);
        if (status == MYSQL_NO_DATA)
            break;
        if (status == 1)
        {
            ok = false;
            break;
        }
        if (!bWantRows || result.m_pRows == nullptr)
            continue; // drained, so the connection is ready for the next statement
        CArgumentMap* row = new CArgumentMap(columns);
        bytes += kRowOverhead;
        for (unsigned column = 0; column < columns; ++column)
        {
            CArgument* value = nullptr;
            bytes += kValueOverhead;
            if (nulls[column])
                value = new CArgument(ARGUMENT_NIL);
            else if (binds[column].buffer_type == MYSQL_TYPE_LONGLONG)
                value = new CArgumentLongInteger(integers[column]);
            else if (binds[column].buffer_type == MYSQL_TYPE_DOUBLE)
                value = new CArgumentDouble(reals[column]);
            else if (lengths[column] <= kColumnBuffer)
                value = new CArgumentString(texts[column].data(), lengths[column]);
            else
            {
                // Example: a 1000-byte TEXT value has length 1000 > 256, so the buffer holds only
                // its first 256 bytes, and the column is fetched again from offset 0 into a
                // 1000-byte string.
                std::string whole(lengths[column], '\0');
                MYSQL_BIND again = binds[column];
                again.buffer = whole.data();
                again.buffer_length = lengths[column];
                mysql_stmt_fetch_column(statement, &again, column, 0);
                value = new CArgumentString(whole.data(), whole.size());
            }
            // The length the library reported is added for every column, numeric ones included.
            bytes += lengths[column];
            row->Set(fields[column].name, value);
        }
        result.m_pRows->Append(row);
        // Crossing the limit ends the loop with the rows already dropped; RunPrepared then frees
        // and resets what is left.
        if (ResultTooLarge(bytes, result, error))
            ok = false;
    }
    mysql_free_result(metadata);
    // A message is written only when none exists yet, so the size error is kept; otherwise the
    // statement's own error is used, with a disconnect on a lost connection.
    if (!ok && error.empty())
    {
        error = std::string("MariaDB: ") + mysql_stmt_error(statement);
        if (IsConnectionLost(mysql_stmt_errno(statement)))
            Disconnect();
    }
    return ok;
}

} // namespace Tarnwell3D
