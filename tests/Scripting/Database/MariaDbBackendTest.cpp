// The MariaDB backend against a real server started for these tests: values in and out through
// both protocols, counts, the bad inputs, a server that is down or goes away mid-query (the
// backend reconnects on the next statement), the statement timeout and the result limit.
#include <gtest/gtest.h>

#include <future>

#include "Scripting/Database/MariaDbBackend.h"
#include "tests/Scripting/Database/DatabaseValues.h"
#include "tests/Scripting/Database/MariaDbServer.h"

using namespace Tarnwell3D;
using namespace DatabaseValues;

namespace
{

// Shares one server across the whole suite but gives each test a new backend. When the server
// cannot start, every test skips with the reason.
class MariaDbBackendTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new CMariaDbServer();
        // On failure, the server object is deleted and left null. SetUp checks for null and skips
        // with s_Reason.
        if (!s_pServer->Start(s_Reason))
        {
            delete s_pServer;
            s_pServer = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        // The server's destructor kills the process and removes its data folder.
        delete s_pServer;
        s_pServer = nullptr;
    }
    void SetUp() override
    {
        if (s_pServer == nullptr)
            GTEST_SKIP() << s_Reason;
        // A backend per test keeps a timeout or result limit set by one test out of the next.
        m_pBackend = std::make_unique<CMariaDbBackend>(s_pServer->Settings());
    }

    tDatabaseResult Query(const std::string& sql, Strong<CArgument> parameters = {})
    {
        tDatabaseResult result;
        std::string error;
        // EXPECT rather than ASSERT, so a failure is reported and the empty result is still
        // returned to the caller.
        EXPECT_TRUE(m_pBackend->Run(sql, parameters.Get(), true, result, error)) << sql << ": " << error;
        return result;
    }
    // Gives the error text, so tests can look for a substring in it.
    std::string Failure(const std::string& sql, Strong<CArgument> parameters = {})
    {
        tDatabaseResult result;
        std::string error;
        EXPECT_FALSE(m_pBackend->Run(sql, parameters.Get(), true, result, error)) << sql;
        return error;
    }

    static CMariaDbServer* s_pServer;
    static std::string s_Reason;
    std::unique_ptr<CMariaDbBackend> m_pBackend;
};

CMariaDbServer* MariaDbBackendTest::s_pServer = nullptr;
std::string MariaDbBackendTest::s_Reason;

// Builds the expected text of LongText: "ab" repeated 1000 times is 2000 characters.
std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// The first three cases bind nothing; the rest bind values. TrueIsOne expects a bound true to read
// back as 1 after "+ 0", and Null checks "IS NULL" on the server, which gives integer 1.
const ValueCase kValueCases[] = {
    {"TextProtocolInteger", "SELECT 42 AS v", [] { return Strong<CArgument>(); }, "i:42"},
    {"TextProtocolText", "SELECT 'x:y?' AS v", [] { return Strong<CArgument>(); }, "s:x:y?"},
    {"TextProtocolNull", "SELECT NULL AS v", [] { return Strong<CArgument>(); }, "null"},
    {"Integer64", "SELECT CAST(? AS SIGNED) AS v", [] { return List({Integer(9223372036854775807LL)}); },
     "i:9223372036854775807"},
    {"Double", "SELECT CAST(? AS DOUBLE) AS v", [] { return List({new CArgumentDouble(2.5)}); }, "d:2.5"},
    {"TextWithZeroByte", "SELECT CAST(? AS BINARY) AS v", [] { return List({Text(std::string("a\0b", 3))}); },
     std::string("s:a\0b", 5)},
    {"LongText", "SELECT REPEAT(?, 1000) AS v", [] { return List({Text("ab")}); }, "s:" + Repeated("ab", 1000)},
    {"Null", "SELECT ? IS NULL AS v", [] { return List({new CArgument(ARGUMENT_NIL)}); }, "i:1"},
    {"TrueIsOne", "SELECT ? + 0 AS v", [] { return List({new CArgumentBoolean(true)}); }, "i:1"},
    {"NumberedPlaceholders", "SELECT CONCAT(?2, ?1) AS v",
     [] {
         // "a" is ?1 and "b" is ?2, so CONCAT(?2, ?1) gives "ba".
         return List({Text("a"), Text("b")});
     },
     "s:ba"},
    {"NamedPlaceholders", "SELECT :x * 10 + :y AS v",
     [] {
         // 2 * 10 + 3 gives 23.
         return Named({{"x", Integer(2)}, {"y", Integer(3)}});
     },
     "i:23"},
};

class MariaDbValueTest : public MariaDbBackendTest, public testing::WithParamInterface<ValueCase>
{
};

TEST_P(MariaDbValueTest, RoundTrips)
{
    const ValueCase& c = GetParam();
    tDatabaseResult result = Query(c.sql, c.parameters());
    // Reads column "v" of the first row, or "no row" when the result has none.
    EXPECT_EQ(Cell(result.m_pRows.Get(), 0, "v"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, MariaDbValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Each error only needs to contain the given text. MapForPositional binds a map to a "?"
// placeholder, which has no name to look up.
const ErrorCase kErrorCases[] = {
    {"SyntaxError", "SELEC 1", [] { return Strong<CArgument>(); }, "SQL syntax"},
    {"SyntaxErrorWithValues", "SELEC ?", [] { return List({Integer(1)}); }, "SQL syntax"},
    {"TooFewValues", "SELECT ?, ?", [] { return List({Integer(1)}); }, "takes 2 parameters, 1 given"},
    {"ListBound", "SELECT ?", [] { return List({new CArgumentArray()}); },
     "cannot bind a value of type array to parameter 1"},
    {"MapForPositional", "SELECT ?",
     [] {
         return Named({{"x", Integer(1)}});
     },
     "has no name"},
    {"NameWithoutValue", "SELECT :x",
     [] {
         return Named({{"y", Integer(1)}});
     },
     "no value given for parameter :x"},
    {"UnknownTable", "SELECT * FROM nowhere", [] { return Strong<CArgument>(); }, "doesn't exist"},
};

class MariaDbErrorTest : public MariaDbBackendTest, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P(MariaDbErrorTest, FailsClearlyAndStaysUsable)
{
    const std::string error = Failure(GetParam().sql, GetParam().parameters());
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    // After the failure, the same backend must still run a bound statement.
    EXPECT_EQ(Cell(Query("SELECT ? AS v", List({Integer(1)})).m_pRows.Get(), 0, "v"), "i:1");
}

INSTANTIATE_TEST_SUITE_P(BadInput, MariaDbErrorTest, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(MariaDbBackendTest, CountsChangesAndKeepsTheLastInsertId)
{
    // Dropping first makes the ids start at 1 even when an earlier run left the table behind.
    Query("DROP TABLE IF EXISTS counted");
    Query("CREATE TABLE counted (id BIGINT AUTO_INCREMENT PRIMARY KEY, name TEXT)");
    tDatabaseResult result = Query("INSERT INTO counted (name) VALUES (?), (?)", List({Text("a"), Text("b")}));
    EXPECT_EQ(result.m_Changes, 2);
    EXPECT_EQ(result.m_LastInsertId, 1); // MariaDB gives the first id of a multi-row insert
    // Both rows get the new name "c", so the count is 2.
    EXPECT_EQ(Query("UPDATE counted SET name = ?", List({Text("c")})).m_Changes, 2);
    result = Query("SELECT id, name FROM counted ORDER BY id");
    ASSERT_EQ(result.m_pRows->GetCount(), 2u);
    EXPECT_EQ(Cell(result.m_pRows.Get(), 1, "id"), "i:2");
    EXPECT_EQ(Cell(result.m_pRows.Get(), 1, "name"), "s:c");
}

TEST_F(MariaDbBackendTest, AStatementPastTheTimeoutIsInterrupted)
{
    // The error is expected to name max_statement_time, the server's own limit.
    m_pBackend->SetStatementTimeout(300);
    // Raises the server's cap on recursion, so the recursive query stops through the timeout and
    // not through the cap.
    Query("SET SESSION max_recursive_iterations = 100000000");
    const std::string error =
        Failure("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000000) "
                "SELECT count(*) FROM n");
    EXPECT_NE(error.find("max_statement_time"), std::string::npos) << error;
    EXPECT_EQ(Cell(Query("SELECT 5 AS v").m_pRows.Get(), 0, "v"), "i:5");
}

TEST_F(MariaDbBackendTest, AHugeResultStopsAtTheLimit)
{
    // 1u << 20 is 1048576 bytes, reported as "1 MiB".
    m_pBackend->SetResultLimit(1u << 20);
    Query("SET SESSION max_recursive_iterations = 1000000");
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                            "SELECT i, REPEAT('x', 100) AS wide FROM n";
    // 100000 rows, each with a 100-character column, is at least 10000000 bytes, far past the
    // limit. The cap was raised so that 100000 iterations are allowed.
    const std::string error = Failure(sql, List({Integer(100000)}));
    EXPECT_NE(error.find("larger than 1 MiB"), std::string::npos) << error;
    EXPECT_EQ(Cell(Query("SELECT ? AS v", List({Integer(6)})).m_pRows.Get(), 0, "v"), "i:6");
}

TEST_F(MariaDbBackendTest, AServerThatIsDownGivesAnError)
{
    tDatabaseSettings settings = s_pServer->Settings();
    settings.m_Port = FindFreePort(); // nothing listens there
    // The error must not repeat the password given in the settings.
    settings.m_Password = "secret-password";
    CMariaDbBackend backend(settings);
    tDatabaseResult result;
    std::string error;
    EXPECT_FALSE(backend.Run("SELECT 1", nullptr, true, result, error));
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
    EXPECT_EQ(error.find("secret-password"), std::string::npos) << error;
}

TEST_F(MariaDbBackendTest, AServerThatGoesAwayMidQueryIsReconnectedOnTheNextStatement)
{
    // Checks the connection works first, so the later error comes from a dropped connection and
    // not from a failed connect.
    ASSERT_EQ(Cell(Query("SELECT 1 AS v").m_pRows.Get(), 0, "v"), "i:1");
    auto running = std::async(std::launch::async,
                              [&]
                              {
                                  tDatabaseResult result;
                                  std::string error;
                                  const bool ok = m_pBackend->Run("SELECT SLEEP(20)", nullptr, true, result, error);
                                  return ok ? std::string("succeeded") : error;
                              });
    // Gives the SLEEP statement time to be running on the server before it is killed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Stop uses SIGKILL, so the server goes away without closing the connection cleanly.
    s_pServer->Stop();
    // Blocks until Run on the other thread returns with the dropped connection's error.
    const std::string error = running.get();
    EXPECT_NE(error.find("MariaDB:"), std::string::npos) << error;
    std::string reason;
    // Start reuses the port and data folder, so the backend's settings still point at this server.
    ASSERT_TRUE(s_pServer->Start(reason)) << reason;
    // The next statement on the same backend must reconnect and succeed.
    EXPECT_EQ(Cell(Query("SELECT ? AS v", List({Integer(7)})).m_pRows.Get(), 0, "v"), "i:7");
}

} // namespace
