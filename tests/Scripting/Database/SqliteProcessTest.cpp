// SQLite files shared with other processes: a process killed in the middle of a stream of
// transactions loses none it committed, and a second process that finds the file locked waits
// for it (busy timeout) instead of failing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "Scripting/Database/SqliteBackend.h"
#include "tests/Scripting/Database/DatabaseValues.h"

using namespace Tarnwell3D;
using namespace DatabaseValues;

namespace
{

// Fixture for two processes sharing one file: each test gets a fresh folder holding shared.db with
// table t, plus a pipe that the forked child writes to and the parent reads. The table is created
// in SetUp, before any fork, so both processes find it.
class SqliteProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so pattern holds the created folder's
        // name only after the call returns.
        char pattern[] = "/tmp/brindle-sqlite-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Path = m_Folder + "/shared.db";
        // The pipe is made before the tests fork, so the child inherits both ends; the child
        // writes to m_Pipe[1] and the parent reads from m_Pipe[0].
        ASSERT_EQ(pipe(m_Pipe), 0);
        Run(*Open(), "CREATE TABLE t (i INTEGER)");
    }
    void TearDown() override
    {
        close(m_Pipe[0]);
        close(m_Pipe[1]);
        // The whole folder is removed, including any other files written beside shared.db during
        // the test.
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // Each call opens a separate connection to the same file. A null backend fails the test with
    // the backend's error text.
    std::unique_ptr<CSqliteBackend> Open()
    {
        std::string error;
        auto backend = CSqliteBackend::Open(m_Path, error);
        EXPECT_NE(backend, nullptr) << error;
        return backend;
    }
    // Wraps backend.Run and fails the test with the SQL text and error when it returns false. The
    // bool lets a caller stop at the first failing statement.
    static bool Run(CSqliteBackend& backend, const std::string& sql, Strong<CArgument> parameters = {})
    {
        tDatabaseResult result;
        std::string error;
        const bool ok = backend.Run(sql, parameters.Get(), false, result, error);
        EXPECT_TRUE(ok) << sql << ": " << error;
        return ok;
    }
    // Counts the rows of t through a connection of its own, separate from any the test holds. The
    // result stays -1 unless the query yields exactly one row.
    int64_t Count()
    {
        tDatabaseResult result;
        std::string error;
        EXPECT_TRUE(Open()->Run("SELECT count(*) AS n FROM t", nullptr, true, result, error)) << error;
        int64_t count = -1;
        if (result.m_pRows && result.m_pRows->GetCount() == 1)
            static_cast<CArgumentMap*>(result.m_pRows->GetAt(0))->Get("n")->ToNumber(count);
        return count;
    }

    std::string m_Folder;
    std::string m_Path;
    int m_Pipe[2] = {-1, -1};
};

TEST_F(SqliteProcessTest, AKilledWriterLosesNoCommittedTransaction)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Reports each transaction once its COMMIT has returned.
        std::unique_ptr<CSqliteBackend> backend = Open();
        // The loop never ends on its own: the child leaves only through _exit(1) on a failure or
        // through the parent's SIGKILL. Each transaction inserts i and -i, so a whole transaction
        // adds two rows. i goes to the pipe only after COMMIT has returned. _exit skips atexit
        // handlers and static destructors, which belong to the parent's copy of the test.
        for (int32_t i = 1;; ++i)
        {
            if (!Run(*backend, "BEGIN") || !Run(*backend, "INSERT INTO t VALUES (?)", List({Integer(i)})) ||
                !Run(*backend, "INSERT INTO t VALUES (?)", List({Integer(-i)})) || !Run(*backend, "COMMIT") ||
                write(m_Pipe[1], &i, sizeof(i)) != sizeof(i))
                _exit(1);
        }
    }
    int32_t reported = 0;
    // Each successful read overwrites reported with the child's latest i. The loop stops once that
    // reaches 300, or when a read fails.
    while (reported < 300 && read(m_Pipe[0], &reported, sizeof(reported)) == sizeof(reported))
    {
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The parent also holds the write end. Once it is closed, the drain loop below sees
    // end-of-file when the pipe is empty instead of blocking. Setting it to -1 keeps TearDown from
    // closing that descriptor a second time.
    close(m_Pipe[1]);
    m_Pipe[1] = -1;
    // Picks up the numbers the child wrote after the parent stopped reading; the last one is the
    // highest reported transaction.
    for (int32_t next = 0; read(m_Pipe[0], &next, sizeof(next)) == sizeof(next);)
        reported = next;
    const int64_t rows = Count();
    // Every reported transaction is there whole; the one cut by the kill is there whole or not at all.
    EXPECT_GE(rows, 2 * reported);
    // Example: if reported ends at 310, rows must be 620. It may also be 622, when transaction 311
    // had committed but was killed before its number reached the pipe.
    EXPECT_LE(rows, 2 * reported + 2);
    EXPECT_EQ(rows % 2, 0);
}

// The child takes the write lock with BEGIN IMMEDIATE, signals that it holds it, keeps it for
// about half a second, then commits. The parent's insert meets that lock.
TEST_F(SqliteProcessTest, ASecondProcessWaitsForTheLockInsteadOfFailing)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::unique_ptr<CSqliteBackend> backend = Open();
        const char ready = 1;
        if (!Run(*backend, "BEGIN IMMEDIATE") || !Run(*backend, "INSERT INTO t VALUES (1)") ||
            write(m_Pipe[1], &ready, 1) != 1)
            _exit(1);
        usleep(500 * 1000); // holds the write lock a while
        _exit(Run(*backend, "COMMIT") ? 0 : 1);
    }
    char ready = 0;
    // Blocks until the child holds the lock, so the parent's insert below is sure to find the file
    // locked.
    ASSERT_EQ(read(m_Pipe[0], &ready, 1), 1);
    std::unique_ptr<CSqliteBackend> backend = Open();
    // This passes only if the new connection waits out the child's lock of about 500 ms rather
    // than returning an error.
    EXPECT_TRUE(Run(*backend, "INSERT INTO t VALUES (2)"));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Two rows: the child's 1 and the parent's 2.
    EXPECT_EQ(Count(), 2);
}

} // namespace
