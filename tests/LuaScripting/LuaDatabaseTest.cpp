// Databases from Lua, as a resource's script: the whole script API in a table of scripts (each
// asserts with Lua's own assert), the bad inputs that must raise clear script errors, and the
// asynchronous forms, the statement timeout and a stopping resource in their own fixtures.
#include <gtest/gtest.h>

#include <list>

#include "Scripting/Database/SqliteBackend.h"
#include "Scripting/Databases.h"
#include "tests/LuaScripting/LuaResourceFixture.h"

using namespace Tarnwell3D;

namespace
{

// Raises unless the call fails with a message holding the text.
const char* const kFailsWith = R"lua(
local function failsWith(text, f, ...)
    local ok, message = pcall(f, ...)
    assert(not ok, "no error for " .. text)
    assert(string.find(message, text, 1, true), "wanted '" .. text .. "', got: " .. tostring(message))
end
)lua";

// The script with the helper before it; the text lives as long as the test program.
const char* WithHelper(const char* script)
{
    // A std::list never moves its elements, so each c_str() pointer stays valid as later scripts
    // are added, and the static list outlives the case table that holds these pointers until the
    // program ends.
    static std::list<std::string> s_Scripts;
    return s_Scripts.emplace_back(std::string(kFailsWith) + script).c_str();
}

// Each case is a name and a script, and an optional third field pairs a file name with its
// content. The junk.db case uses it for 4096 bytes of 'x', which SQLite rejects as "not a
// database". The scripts check several details: integer primary keys come back as Lua integers;
// blobs keep an embedded zero; true and false bind as 1 and 0; and the UPDATE after inserting 1, 2
// and 3 changes two rows, the ones with 2 and 3.
const CLuaResourceCase kDatabaseCases[] = {
    {"QueryGivesRowsByColumnName", R"lua(
        local db = openDatabase("test.db")
        db:execute("CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT, score REAL, data BLOB)")
        assert(db:execute("INSERT INTO p (name, score, data) VALUES (?, ?, ?)", "ann", 1.5, "a\0b") == 1)
        assert(db.lastInsertId == 1)
        local rows = db:query("SELECT * FROM p WHERE name = ?", "ann")
        assert(#rows == 1)
        assert(rows[1].name == "ann" and rows[1].score == 1.5 and rows[1].data == "a\0b")
        assert(rows[1].id == 1 and math.type(rows[1].id) == "integer")
        assert(#db:query("SELECT * FROM p WHERE name = ?", "bob") == 0)
    )lua"},
    {"ValuesOfEveryKind", R"lua(
        local db = openDatabase(":memory:")
        local row = db:query("SELECT ? AS big, ? AS t, ? AS f, ? AS n, ? AS d", 9223372036854775807, true, false, nil, 0.25)[1]
        assert(row.big == 9223372036854775807)
        assert(row.t == 1 and row.f == 0)
        assert(row.n == nil)
        assert(row.d == 0.25)
    )lua"},
    {"NamedAndNumberedParameters", R"lua(
        local db = openDatabase(":memory:")
        assert(db:query("SELECT :a * 10 + :b AS s", {a = 4, b = 2})[1].s == 42)
        assert(db:query("SELECT ?2 || ?1 AS s", "x", "y")[1].s == "yx")
    )lua"},
    {"ExecuteCountsChangedRows", R"lua(
        local db = openDatabase("count.db")
        db:execute("CREATE TABLE t (v INTEGER)")
        assert(db:execute("INSERT INTO t VALUES (1), (2), (3)") == 3)
        assert(db:execute("UPDATE t SET v = v + 1 WHERE v > ?", 1) == 2)
        assert(db:execute("DELETE FROM t") == 3)
    )lua"},
    {"TransactionCommitsAndGivesTheResult", R"lua(
        local db = openDatabase(":memory:")
        db:execute("CREATE TABLE t (v INTEGER)")
        local result = db:transaction(function()
            db:execute("INSERT INTO t VALUES (1)")
            db:execute("INSERT INTO t VALUES (2)")
            return "done"
        end)
        assert(result == "done")
        assert(db:query("SELECT count(*) AS n FROM t")[1].n == 2)
    )lua"},
    {"BadStatementsRaiseClearErrors", WithHelper(R"lua(
        local db = openDatabase(":memory:")
        failsWith("syntax error", db.query, db, "SELEC 1")
        failsWith("takes 2 parameters, 1 given", db.query, db, "SELECT ?, ?", 1)
        failsWith("takes 0 parameters, 1 given", db.execute, db, "CREATE TABLE x (v)", 1)
        failsWith("cannot bind a value of type array to parameter 2", db.query, db, "SELECT ?, ?", 1, {1, 2})
        failsWith("cannot bind a value of type function to parameter 1", db.query, db, "SELECT ?", print)
        failsWith("cannot bind a value of type map to parameter :a", db.query, db, "SELECT :a", {a = {b = 1}})
        failsWith("no value given for parameter :b", db.query, db, "SELECT :a, :b", {a = 1})
        failsWith("only one statement", db.execute, db, "SELECT 1; SELECT 2")
        failsWith("not authorized", db.execute, db, "ATTACH DATABASE 'other.db' AS other")
        assert(db:query("SELECT 1 AS one")[1].one == 1)
    )lua")},
    {"PathsStayInsideTheResource", WithHelper(R"lua(
        failsWith("is not a database path", openDatabase, "../escape.db")
        failsWith("is not a database path", openDatabase, "a/../../escape.db")
        failsWith("is not a database path", openDatabase, "/../escape.db")
        failsWith("is not a database path", openDatabase, "a\\b.db")
        failsWith("is not a database path", openDatabase, "a\0b.db")
        failsWith("is not a database path", openDatabase, "/")
    )lua")},
    {"UnknownConnectionNameIsAnError", WithHelper(R"lua(
        failsWith("unknown database connection 'accounts'", openDatabase, "accounts")
    )lua")},
    {"AFileThatIsNoDatabaseIsAnError",
     WithHelper(R"lua(
        failsWith("not a database", openDatabase, "junk.db")
    )lua"),
     {{"junk.db", std::string(4096, 'x')}}},
    {"AClosedDatabaseRefusesStatements", WithHelper(R"lua(
        local db = openDatabase(":memory:")
        db:close()
        failsWith("The database is closed", db.query, db, "SELECT 1")
        db:close() -- twice is harmless
    )lua")},
    {"AsyncNeedsACallback", WithHelper(R"lua(
        local db = openDatabase(":memory:")
        failsWith("Expected Function for argument", db.queryAsync, db, "SELECT 1")
        failsWith("Expected Function for argument 2", db.queryAsync, db, "SELECT ?", 1)
    )lua")},
};

// Each case becomes its own test in CLuaResourceTest, named by LuaResourceCaseName, so a failing
// script is reported under its case name.
INSTANTIATE_TEST_SUITE_P(Databases, CLuaResourceTest, testing::ValuesIn(kDatabaseCases), LuaResourceCaseName);

// Holds the tests that must drive asynchronous completions from native code or read a database
// file from outside the script.
class LuaDatabaseTest : public CLuaResourceFixture
{
protected:
    // Delivers finished asynchronous statements until none is left.
    void DeliverAll()
    {
        // ProcessCompletions is what runs the script callbacks, so callbacks happen only when a
        // test calls this.
        CDatabases& databases = m_Mgr.GetDatabases();
        // The loop runs at most 1000 rounds of about 1 ms each, so a statement that never finishes
        // ends the wait after roughly one second instead of hanging the test.
        for (int i = 0; i < 1000 && databases.GetPendingCount() > 0; ++i)
        {
            databases.ProcessCompletions();
            // Sleeping between rounds gives pending statements time to finish without a busy spin.
            usleep(1000);
        }
        // One more call after the loop delivers whatever became ready during the last sleep,
        // whether the loop stopped because the count reached zero or because it hit the cap.
        databases.ProcessCompletions();
    }
    // Opens the file with its own SQLite backend, separate from the script's connection, so the
    // count shows what reached the file. It returns -1 when the file cannot be opened or the query
    // fails.
    int64_t CountRows(const std::string& path, const std::string& table)
    {
        std::string error;
        auto backend = CSqliteBackend::Open(m_Tree.GetFolder() + "/" + path, error);
        tDatabaseResult result;
        if (backend == nullptr || !backend->Run("SELECT count(*) AS n FROM " + table, nullptr, true, result, error))
            return -1;
        int64_t count = -1;
        // count(*) always yields exactly one row, so taking row 0 and its column "n" is sound
        // whenever Run succeeded.
        static_cast<CArgumentMap*>(result.m_pRows->GetAt(0))->Get("n")->ToNumber(count);
        return count;
    }
};

// The count sees 3 rows with sum 1 + 2 + 3 = 6 only if the three inserts ran before the query, in
// the order they were submitted. The misspelled statement shows that a failed query calls back
// with nil rows and the error text.
TEST_F(LuaDatabaseTest, AsyncStatementsRunInOrderAndCallBackOnTheMainLoop)
{
    ASSERT_TRUE(Run(R"lua(
        local db = openDatabase("async.db")
        db:execute("CREATE TABLE t (v INTEGER)")
        for i = 1, 3 do
            db:executeAsync("INSERT INTO t VALUES (?)", i, function(changed, err) print("inserted " .. changed) end)
        end
        db:queryAsync("SELECT count(*) AS n, sum(v) AS s FROM t", function(rows, err)
            print("counted " .. rows[1].n .. " sum " .. rows[1].s)
        end)
        db:queryAsync("SELEC 1", function(rows, err) print("failed " .. tostring(rows) .. " " .. err) end)
        print("submitted")
    )lua"))
        << m_Tree.LogText();
    // Checked before DeliverAll, so a "counted" line here would mean a callback ran during the
    // script itself.
    EXPECT_EQ(m_Tree.LogText().find("counted"), std::string::npos) << "a callback ran before the main loop";
    DeliverAll();
    const std::string Log = m_Tree.LogText();
    EXPECT_NE(Log.find("counted 3 sum 6"), std::string::npos) << Log;
    EXPECT_NE(Log.find("failed nil near \"SELEC\": syntax error"), std::string::npos) << Log;
    // "inserted 1" before "counted 3" shows that callbacks are delivered in submission order too.
    EXPECT_LT(Log.find("inserted 1"), Log.find("counted 3")) << Log;
}

// Fifty inserts are queued so that some are likely still pending when the resource stops.
TEST_F(LuaDatabaseTest, AStoppedResourceGetsNoCallbacksButItsStatementsStillRun)
{
    ASSERT_TRUE(Run(R"lua(
        local db = openDatabase("stop.db")
        db:execute("CREATE TABLE t (v INTEGER)")
        for i = 1, 50 do
            db:executeAsync("INSERT INTO t VALUES (?)", i, function() print("callback after stop") end)
        end
    )lua"))
        << m_Tree.LogText();
    m_Mgr.FindResourceByName("library")->Stop(false);
    // Completions are processed after the stop, so any callback for the stopped resource would
    // show up in the log.
    DeliverAll();
    EXPECT_EQ(m_Tree.LogText().find("callback after stop"), std::string::npos) << m_Tree.LogText();
    EXPECT_EQ(m_Mgr.GetDatabases().GetPendingCount(), 0u);
    // A plain relative path lands in the resource's own folder, resources/library, and all 50 rows
    // are there even though no callback ran.
    EXPECT_EQ(CountRows("resources/library/stop.db", "t"), 50);
}

TEST_F(LuaDatabaseTest, AStatementPastTheScriptTimeoutIsAScriptErrorWithTheLine)
{
    // The unit is milliseconds, as the expected message "200 ms" shows.
    m_Scripting.GetBudget().SetTimeout(200);
    // The recursive CTE has no end condition, so only the timeout can stop the query, and Run must
    // then fail.
    EXPECT_FALSE(Run(R"lua(
        local db = openDatabase(":memory:")
        local rows = db:query("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n")
    )lua"));
    const std::string Log = m_Tree.LogText();
    // The error names the script file and line, the timeout setting and the resource.
    EXPECT_NE(Log.find("main.lua:"), std::string::npos) << Log;
    EXPECT_NE(Log.find("ran longer than 200 ms (scripttimeout)"), std::string::npos) << Log;
    EXPECT_NE(Log.find("in resource 'library'"), std::string::npos) << Log;
}

// The function's own error is reported where it happened (as every script function called from
// native code is), so these scripts print their findings instead of running in the table.
TEST_F(LuaDatabaseTest, ATransactionRollsBackAndRaisesTheFunctionsErrorAgain)
{
    // Run's result is ignored because the pcall-caught error is still reported. The first
    // transaction inserts 1 and then raises, so its row is rolled back (0 rows); the second
    // commits 3 (1 row).
    Run(R"lua(
        local db = openDatabase(":memory:")
        db:execute("CREATE TABLE t (v INTEGER)")
        local ok, message = pcall(db.transaction, db, function()
            db:execute("INSERT INTO t VALUES (1)")
            error("boom")
        end)
        print("caught " .. tostring(ok) .. " " .. tostring(string.find(message, "boom", 1, true) ~= nil))
        print("rows after rollback " .. db:query("SELECT count(*) AS n FROM t")[1].n)
        db:transaction(function() db:execute("INSERT INTO t VALUES (3)") end)
        print("rows after commit " .. db:query("SELECT count(*) AS n FROM t")[1].n)
    )lua");
    const std::string Log = m_Tree.LogText();
    EXPECT_NE(Log.find("caught false true"), std::string::npos) << Log;
    EXPECT_NE(Log.find("rows after rollback 0"), std::string::npos) << Log;
    EXPECT_NE(Log.find("rows after commit 1"), std::string::npos) << Log;
}

TEST_F(LuaDatabaseTest, ANestedTransactionRollsBackOnlyItsOwnPart)
{
    // The outer transaction inserts 1, and the inner one inserts 2 and then raises. Only the inner
    // insert is undone, so the outer commit leaves the single value 1.
    Run(R"lua(
        local db = openDatabase(":memory:")
        db:execute("CREATE TABLE t (v INTEGER)")
        db:transaction(function()
            db:execute("INSERT INTO t VALUES (1)")
            print("inner caught " .. tostring(pcall(db.transaction, db, function()
                db:execute("INSERT INTO t VALUES (2)")
                error("inner")
            end)))
        end)
        local rows = db:query("SELECT v FROM t")
        print("kept " .. #rows .. " value " .. rows[1].v)
    )lua");
    const std::string Log = m_Tree.LogText();
    EXPECT_NE(Log.find("inner caught false"), std::string::npos) << Log;
    EXPECT_NE(Log.find("kept 1 value 1"), std::string::npos) << Log;
}

TEST_F(LuaDatabaseTest, ALeadingSlashNamesTheServersDatabasesFolder)
{
    ASSERT_TRUE(Run(R"lua(
        local db = openDatabase("/server.db")
        db:execute("CREATE TABLE t (v INTEGER)")
        db:execute("INSERT INTO t VALUES (1)")
    )lua"))
        << m_Tree.LogText();
    // A leading slash resolves to the databases folder under the tree, not to the resource's
    // folder.
    EXPECT_EQ(CountRows("databases/server.db", "t"), 1);
}

TEST_F(LuaDatabaseTest, ANamedConnectionIsOpenedByName)
{
    tDatabaseSettings Settings;
    Settings.m_Name = "accounts";
    Settings.m_Type = "sqlite";
    Settings.m_Path = "databases/accounts.db";
    // The connection is configured before any script runs, so openDatabase finds "accounts" as a
    // name rather than treating it as a file path.
    m_Mgr.GetDatabases().Configure({Settings}, nullptr);
    ASSERT_TRUE(Run(R"lua(
        local db = openDatabase("accounts")
        db:execute("CREATE TABLE t (v INTEGER)")
        db:execute("INSERT INTO t VALUES (1)")
    )lua"))
        << m_Tree.LogText();
    m_Mgr.FindResourceByName("library")->Stop(false); // the named connection stays open
    // Reopening by name after the stop sees the row written before it, and the external count
    // confirms the row reached databases/accounts.db.
    ASSERT_TRUE(Run(R"lua(
        assert(openDatabase("accounts"):query("SELECT count(*) AS n FROM t")[1].n == 1)
    )lua"))
        << m_Tree.LogText();
    EXPECT_EQ(CountRows("databases/accounts.db", "t"), 1);
}

} // namespace
