// The SQLite backend on temporary files: values of every kind in and out, the counts, the file
// settings, and the bad inputs that must end in a clear error with the database still usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Scripting/Database/SqliteBackend.h"
#include "tests/Scripting/Database/DatabaseValues.h"

using namespace Tarnwell3D;
using namespace DatabaseValues;

namespace
{

// Makes a fresh temporary folder for database files and removes it with everything in it on
// destruction.
class SqliteFolder
{
public:
    SqliteFolder()
    {
        char pattern[] = "/tmp/brindle-sqlite-XXXXXX";
        // mkdtemp writes the created name into pattern.
        m_Folder = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~SqliteFolder() { std::system(("rm -rf '" + m_Folder + "'").c_str()); }
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

private:
    std::string m_Folder;
};

// m_Folder is declared before m_pBackend, so the backend is destroyed before the folder is
// removed.
class SqliteBackendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        m_pBackend = CSqliteBackend::Open(m_Folder.Path("test.db"), error);
        // ASSERT in SetUp ends the test before a body could use a null backend.
        ASSERT_NE(m_pBackend, nullptr) << error;
    }

    // Runs a statement that must succeed and gives its rows.
    Strong<CArgumentArray> Query(const std::string& sql, Strong<CArgument> parameters = {})
    {
        tDatabaseResult result;
        std::string error;
        EXPECT_TRUE(m_pBackend->Run(sql, parameters.Get(), true, result, error)) << sql << ": " << error;
        return result.m_pRows;
    }
    // Runs a statement that must fail and gives the reason.
    std::string Failure(const std::string& sql, Strong<CArgument> parameters = {})
    {
        tDatabaseResult result;
        std::string error;
        EXPECT_FALSE(m_pBackend->Run(sql, parameters.Get(), true, result, error)) << sql;
        return error;
    }

    SqliteFolder m_Folder;
    std::unique_ptr<CSqliteBackend> m_pBackend;
};

// Every case binds to a bare "?" and reads it straight back. Bytes come back as a string, booleans
// as 1 or 0, and nil as null.
const ValueCase kValueCases[] = {
    {"Integer64", "SELECT ? AS v", [] { return List({Integer(9223372036854775807LL)}); }, "i:9223372036854775807"},
    {"Integer32", "SELECT ? AS v", [] { return List({new CArgumentInteger(-7)}); }, "i:-7"},
    {"Double", "SELECT ? AS v", [] { return List({new CArgumentDouble(2.5)}); }, "d:2.5"},
    {"TextWithZeroByte", "SELECT ? AS v", [] { return List({Text(std::string("a\0b", 3))}); },
     std::string("s:a\0b", 5)},
    {"BlobAsString", "SELECT ? AS v",
     []
     {
         // Includes a zero byte and 255, so the expected "s:" text is 5 bytes with embedded zeros.
         const uint8_t bytes[] = {0, 255, 7};
         return List({new CArgumentBytes(bytes, 3)});
     },
     std::string("s:\0\xff\x07", 5)},
    {"Null", "SELECT ? AS v", [] { return List({new CArgument(ARGUMENT_NIL)}); }, "null"},
    {"TrueIsOne", "SELECT ? AS v", [] { return List({new CArgumentBoolean(true)}); }, "i:1"},
    {"FalseIsZero", "SELECT ? AS v", [] { return List({new CArgumentBoolean(false)}); }, "i:0"},
    {"NumberedPlaceholders", "SELECT ?2 || ?1 AS v",
     [] {
         // ?2 is "b" and ?1 is "a", so the concatenation gives "ba".
         return List({Text("a"), Text("b")});
     },
     "s:ba"},
    {"NamedPlaceholders", "SELECT :x * 10 + :y AS v",
     [] {
         // 2 * 10 + 3 gives 23.
         return Named({{"x", Integer(2)}, {"y", Integer(3)}});
     },
     "i:23"},
    {"NoParameters", "SELECT 'plain' AS v", [] { return Strong<CArgument>(); }, "s:plain"},
};

class SqliteValueTest : public SqliteBackendTest, public testing::WithParamInterface<ValueCase>
{
};

TEST_P(SqliteValueTest, RoundTrips)
{
    Strong<CArgumentArray> rows = Query(GetParam().sql, GetParam().parameters());
    EXPECT_EQ(Cell(rows.Get(), 0, "v"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, SqliteValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The count errors use the singular for one ("1 parameter") and the plural otherwise. Whitespace
// alone counts as no statement, and ATTACH is refused as not authorized.
const ErrorCase kErrorCases[] = {
    {"SyntaxError", "SELEC 1", [] { return Strong<CArgument>(); }, "syntax error"},
    {"TooFewValues", "SELECT ?, ?", [] { return List({Integer(1)}); }, "takes 2 parameters, 1 given"},
    {"TooManyValues", "SELECT 1", [] { return List({Integer(1)}); }, "takes 0 parameters, 1 given"},
    {"ValuesMissing", "SELECT ?", [] { return Strong<CArgument>(); }, "takes 1 parameter, 0 given"},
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
    {"TwoStatements", "SELECT 1; SELECT 2", [] { return Strong<CArgument>(); }, "only one statement"},
    {"NoStatement", "  ", [] { return Strong<CArgument>(); }, "no SQL statement"},
    {"AttachRefused", "ATTACH DATABASE '/tmp/brindle-attach.db' AS other", [] { return Strong<CArgument>(); },
     "not authorized"},
    {"UnknownTable", "SELECT * FROM nowhere", [] { return Strong<CArgument>(); }, "no such table"},
};

class SqliteErrorTest : public SqliteBackendTest, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P(SqliteErrorTest, FailsClearlyAndStaysUsable)
{
    // The second Failure call is only evaluated when the check fails, to print the whole message.
    EXPECT_NE(Failure(GetParam().sql, GetParam().parameters()).find(GetParam().error), std::string::npos)
        << Failure(GetParam().sql, GetParam().parameters());
    EXPECT_EQ(Cell(Query("SELECT 1 AS v").Get(), 0, "v"), "i:1");
}

INSTANTIATE_TEST_SUITE_P(BadInput, SqliteErrorTest, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(SqliteBackendTest, CountsChangesAndKeepsTheLastInsertId)
{
    Query("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
    tDatabaseResult result;
    std::string error;
    ASSERT_TRUE(m_pBackend->Run("INSERT INTO t (name) VALUES (?), (?)", List({Text("a"), Text("b")}).Get(), false,
                                result, error))
        << error;
    EXPECT_EQ(result.m_Changes, 2);
    // Here the last insert id is that of the second row, 2.
    EXPECT_EQ(result.m_LastInsertId, 2);
    ASSERT_TRUE(m_pBackend->Run("UPDATE t SET name = 'c'", nullptr, false, result, error)) << error;
    EXPECT_EQ(result.m_Changes, 2);
    ASSERT_TRUE(m_pBackend->Run("SELECT * FROM t", nullptr, true, result, error)) << error;
    EXPECT_EQ(result.m_Changes, 0); // a read changes nothing, whatever ran before it
    EXPECT_EQ(result.m_pRows->GetCount(), 2u);
}

TEST_F(SqliteBackendTest, RunsInWalModeWithForeignKeys)
{
    EXPECT_EQ(Cell(Query("PRAGMA journal_mode").Get(), 0, "journal_mode"), "s:wal");
    Query("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    Query("CREATE TABLE child (parent INTEGER REFERENCES parent(id))");
    // No parent row has id 5, so the insert must fail, showing foreign keys are enforced.
    EXPECT_NE(Failure("INSERT INTO child VALUES (5)").find("FOREIGN KEY constraint failed"), std::string::npos);
}

TEST_F(SqliteBackendTest, AHugeResultStopsAtTheLimit)
{
    // 1u << 20 bytes is 1 MiB.
    m_pBackend->SetResultLimit(1u << 20);
    const std::string error =
        Failure("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                "SELECT i, printf('%0100d', i) AS wide FROM n");
    EXPECT_NE(error.find("larger than 1 MiB"), std::string::npos) << error;
    EXPECT_EQ(Cell(Query("SELECT 2 AS v").Get(), 0, "v"), "i:2");
}

TEST_F(SqliteBackendTest, AStatementPastTheTimeoutIsInterrupted)
{
    m_pBackend->SetStatementTimeout(100);
    // The recursion has no end condition, so only the timeout can stop it.
    const std::string error = Failure("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                      "SELECT count(*) FROM n");
    // The message gives the timeout as set, 100 ms.
    EXPECT_NE(error.find("ran longer than 100 ms"), std::string::npos) << error;
    EXPECT_EQ(Cell(Query("SELECT 3 AS v").Get(), 0, "v"), "i:3");
}

TEST_F(SqliteBackendTest, ManyDistinctStatementsStillRun)
{
    // Three times the cache size of distinct texts forces the statement cache to drop entries, and
    // each query must still run.
    for (int i = 0; i < 3 * static_cast<int>(CSqliteBackend::kStatementCacheSize); ++i)
        EXPECT_EQ(Cell(Query("SELECT " + std::to_string(i) + " AS v").Get(), 0, "v"), "i:" + std::to_string(i));
}

TEST(SqliteBackendOpen, AFileThatIsNoDatabaseIsRefused)
{
    SqliteFolder folder;
    // 4096 bytes of "x" do not form a database file, so Open must refuse it.
    std::ofstream(folder.Path("junk.db")) << std::string(4096, 'x');
    std::string error;
    EXPECT_EQ(CSqliteBackend::Open(folder.Path("junk.db"), error), nullptr);
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
}

TEST(SqliteBackendOpen, AFolderThatDoesNotExistIsRefused)
{
    std::string error;
    // A path under a folder that does not exist cannot be opened, so Open gives null with some
    // error text.
    EXPECT_EQ(CSqliteBackend::Open("/tmp/brindle-no-such-folder/x/y.db", error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
