// Databases from scripts against the raw SQLite API, and asynchronous statements against MariaDB.
// SqliteInsert / SqliteSelect: 10,000 single-row inserts in one transaction, and 10,000 point
// selects by primary key, from Lua, JavaScript and Squirrel through the script API (arg 0, 1, 2)
// and from C++ straight through sqlite3 (arg 3), on the same kind of file.
// MariaDbAsyncPass: main-loop passes (delivering finished statements) while 1,000 queryAsync
// calls are in flight, against idle passes; counters give queries a second and the pass times.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Engine/Context.h"
#include "Engine/MountedPath.h"
#include "JSScripting/JSScripting.h"
#include "LuaScripting/LuaScripting.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/ScriptingVM.h"
#include "SquirrelScripting/SqScripting.h"
#include "tests/Scripting/Database/MariaDbServer.h"

using namespace Tarnwell3D;

namespace
{
// The row count for every insert and select run, and the number passed to the scripts.
constexpr int kRows = 10000;
// Indexed by the benchmark argument: 0 to 2 pick a script resource, and 3 picks the direct sqlite3
// path.
const char* const kLanguages[] = {"Lua", "JavaScript", "Squirrel", "raw C++"};

// Each language's resource exports insertAll(n) and selectAll(n) over the database it opens.
const CResource::tScript kScripts[] = {
    {RESOURCE_SCRIPT_LUA, "bench.lua", R"lua(
        local db = openDatabase(DATABASE)
        db:execute("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT, score REAL)")
        exportFunction("insertAll", function(n)
            db:execute("DELETE FROM t")
            db:transaction(function()
                for i = 1, n do
                    db:execute("INSERT INTO t (id, name, score) VALUES (?, ?, ?)", i, "player", i * 0.5)
                end
            end)
        end)
        exportFunction("selectAll", function(n)
            local sum = 0
            for i = 1, n do
                sum = sum + db:query("SELECT name, score FROM t WHERE id = ?", i)[1].score
            end
            return sum
        end)
        exportFunction("queryAsync", function(n)
            for i = 1, n do
                db:queryAsync("SELECT ? AS v", i, function(rows, err) assert(rows[1].v == i, err) end)
            end
        end)
    )lua"},
    {RESOURCE_SCRIPT_JAVASCRIPT, "bench.js", R"js(
        const db = openDatabase(DATABASE);
        db.execute("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT, score REAL)");
        exportFunction("insertAll", function(n) {
            db.execute("DELETE FROM t");
            db.transaction(function() {
                for (let i = 1; i <= n; i++)
                    db.execute("INSERT INTO t (id, name, score) VALUES (?, ?, ?)", i, "player", i * 0.5);
            });
        });
        exportFunction("selectAll", function(n) {
            let sum = 0;
            for (let i = 1; i <= n; i++)
                sum += db.query("SELECT name, score FROM t WHERE id = ?", i)[0].score;
            return sum;
        });
    )js"},
    {RESOURCE_SCRIPT_SQUIRREL, "bench.nut", R"sq(
        local db = openDatabase(DATABASE);
        db.execute("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT, score REAL)");
        exportFunction("insertAll", function(n) {
            db.execute("DELETE FROM t");
            db.transaction(function() {
                for (local i = 1; i <= n; i++)
                    db.execute("INSERT INTO t (id, name, score) VALUES (?, ?, ?)", i, "player", i * 0.5);
            });
        });
        exportFunction("selectAll", function(n) {
            local sum = 0.0;
            for (local i = 1; i <= n; i++)
                sum += db.query("SELECT name, score FROM t WHERE id = ?", i)[0].score;
            return sum;
        });
    )sq"},
};

// A server folder in /tmp with the three engines and one resource per language.
class CBenchServer
{
public:
    // Console output goes to /dev/null from here on, so server logging does not mix with the
    // benchmark table.
    CBenchServer()
    {
        char Pattern[] = "/tmp/brindle-dbbench-XXXXXX";
        m_Folder = mkdtemp(Pattern) ? Pattern : "/tmp";
        m_pSink = fopen("/dev/null", "w");
        m_Engine.SetConsole(m_pSink);
        m_FileSystem.Mount(new CMountedPath(m_Folder.c_str()));
        m_Scripting.AddVM(CLuaScripting::GetId(), new CLuaScripting(&m_Scripting));
        m_Scripting.AddVM(CJSScripting::GetId(), new CJSScripting(&m_Scripting));
        m_Scripting.AddVM(CSqScripting::GetId(), new CSqScripting(&m_Scripting));
        m_Mgr.RegisterFunctions();
        m_Scripting.DefineAllClasses();
        m_Scripting.GetBudget().SetTimeout(0);
    }
    ~CBenchServer()
    {
        // Resources are cleared while the console still points at the sink. The console is then
        // set back to stdout before the sink is closed, and the folder is deleted last.
        m_Mgr.ClearAllResources();
        m_Engine.SetConsole(stdout);
        fclose(m_pSink);
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // Starts the language's resource on the database (a path or a connection name); null on failure.
    CResource* Start(int Language, const std::string& Database)
    {
        // One resource per language, named bench0 to bench2, each with its own folder under
        // resources.
        const std::string Name = "bench" + std::to_string(Language);
        std::system(("mkdir -p '" + m_Folder + "/resources/" + Name + "'").c_str());
        CResource* pResource = m_Mgr.EnsureLoadedResource(Name.c_str(), "/resources/" + Name, "", false);
        CResource::tScript Script = kScripts[Language];
        // Prepends the database as a global. For language 2 the first " = " is the one just added,
        // so DATABASE = "bench.db" becomes ::DATABASE <- "bench.db". For language 1 the line gains
        // a leading var.
        Script.m_Content = "DATABASE = \"" + Database + "\"\n" + Script.m_Content;
        if (Language == 1)
            Script.m_Content = "var " + Script.m_Content;
        if (Language == 2)
            Script.m_Content = "::" + Script.m_Content.replace(Script.m_Content.find(" = "), 3, " <- ");
        // Clearing first means the resource runs only the script set here.
        pResource->ClearScripts();
        pResource->GetServerScripts().push_back(Script);
        return pResource->Start() ? pResource : nullptr;
    }
    // Returns null when the resource exports nothing under that name or the export is not a
    // function.
    static CFunction* GetExport(CResource* pResource, const char* pszName)
    {
        CArgument* pExport = pResource->GetExports().Get(pszName);
        return pExport && pExport->IsFunction() ? pExport->ToFunction() : nullptr;
    }
    std::string GetFolder() const { return m_Folder; }
    CDatabases& GetDatabases() { return m_Mgr.GetDatabases(); }

private:
    std::string m_Folder;
    FILE* m_pSink;
    Context m_Engine;
    CFileSystem m_FileSystem;
    // Members are initialized in declaration order: m_Scripting needs m_Engine, and m_Mgr needs
    // m_FileSystem and m_Scripting, so each must stay declared after what it uses.
    CScripting m_Scripting{&m_Engine};
    CResourceMgr m_Mgr{&m_FileSystem, &m_Scripting};
};

// The raw side: the same statements through the C API, on a file set up as openDatabase does.
class CRawDatabase
{
public:
    explicit CRawDatabase(const std::string& Path)
    {
        sqlite3_open_v2(Path.c_str(), &m_pDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(m_pDatabase, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
        sqlite3_exec(m_pDatabase, "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT, score REAL)",
                     nullptr, nullptr, nullptr);
    }
    ~CRawDatabase() { sqlite3_close_v2(m_pDatabase); }

    // All rows go in one transaction through one prepared statement, rebound and reset for each
    // row. The DELETE first makes every run start from an empty table, as the scripts' insertAll
    // does.
    void InsertAll(int Count)
    {
        sqlite3_exec(m_pDatabase, "DELETE FROM t", nullptr, nullptr, nullptr);
        sqlite3_exec(m_pDatabase, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* pInsert = nullptr;
        sqlite3_prepare_v2(m_pDatabase, "INSERT INTO t (id, name, score) VALUES (?, ?, ?)", -1, &pInsert, nullptr);
        for (int i = 1; i <= Count; ++i)
        {
            sqlite3_bind_int64(pInsert, 1, i);
            // SQLITE_STATIC fits because the literal outlives the statement; 6 is the length of
            // "player".
            sqlite3_bind_text(pInsert, 2, "player", 6, SQLITE_STATIC);
            sqlite3_bind_double(pInsert, 3, i * 0.5);
            sqlite3_step(pInsert);
            sqlite3_reset(pInsert);
        }
        sqlite3_finalize(pInsert);
        sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Sums score over ids 1 to Count, and a missing row adds nothing. After InsertAll(10000) the
    // sum is 0.5 * 10000 * 10001 / 2 = 25002500.
    double SelectAll(int Count)
    {
        sqlite3_stmt* pSelect = nullptr;
        sqlite3_prepare_v2(m_pDatabase, "SELECT name, score FROM t WHERE id = ?", -1, &pSelect, nullptr);
        double Sum = 0;
        for (int i = 1; i <= Count; ++i)
        {
            sqlite3_bind_int64(pSelect, 1, i);
            if (sqlite3_step(pSelect) == SQLITE_ROW)
            {
                // Reads the name column and keeps it observable so that read is not optimized
                // away.
                benchmark::DoNotOptimize(sqlite3_column_text(pSelect, 0));
                Sum += sqlite3_column_double(pSelect, 1);
            }
            sqlite3_reset(pSelect);
        }
        sqlite3_finalize(pSelect);
        return Sum;
    }

private:
    sqlite3* m_pDatabase = nullptr;
};

// One run of insertAll or selectAll in the language (arg 0), or of the raw form (arg 3).
void RunSqlite(benchmark::State& State, const char* pszExport)
{
    const int Language = static_cast<int>(State.range(0));
    // Everything before the loop below is setup and is not timed; each call of this function gets
    // a new server folder.
    CBenchServer Server;
    std::unique_ptr<CRawDatabase> pRaw;
    CFunction* pInsert = nullptr;
    CFunction* pFunction = nullptr;
    if (Language == 3)
        pRaw = std::make_unique<CRawDatabase>(Server.GetFolder() + "/raw.db");
    else
    {
        CResource* pResource = Server.Start(Language, "bench.db");
        pInsert = pResource ? CBenchServer::GetExport(pResource, "insertAll") : nullptr;
        pFunction = pResource ? CBenchServer::GetExport(pResource, pszExport) : nullptr;
        // Both exports are required, because the select run first fills the table with insertAll.
        if (pFunction == nullptr || pInsert == nullptr)
        {
            State.SkipWithError("the benchmark resource did not start");
            return;
        }
    }
    CArgumentArray Count;
    Count.AddNumber(static_cast<int32_t>(kRows));
    const bool bInsert = std::string(pszExport) == "insertAll";
    // Selects need rows, so the table is filled once, outside the timed loop.
    if (!bInsert) // the rows to select
        pRaw ? pRaw->InsertAll(kRows) : (void)pInsert->Call(Count, nullptr);
    for (auto _ : State)
    {
        if (pRaw)
            bInsert ? pRaw->InsertAll(kRows) : (void)pRaw->SelectAll(kRows);
        else if (!pFunction->Call(Count, nullptr))
            State.SkipWithError("the script failed");
    }
    State.SetLabel(kLanguages[Language]);
    // A rate with kInvert gives time per row instead of rows per second, shown with prefixes in
    // powers of 1000. For example, 10,000 rows in 20 ms shows as 2 microseconds per row.
    State.counters["us/row"] =
        benchmark::Counter(static_cast<double>(kRows) * State.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_SqliteInsert(benchmark::State& State)
{
    RunSqlite(State, "insertAll");
}

void BM_SqliteSelect(benchmark::State& State)
{
    RunSqlite(State, "selectAll");
}

// DenseRange(0, 3) runs arguments 0, 1, 2 and 3, one for each entry of kLanguages.
BENCHMARK(BM_SqliteInsert)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSelect)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Passes that deliver finished statements while 1,000 are in flight, against idle passes.
void BM_MariaDbAsyncPass(benchmark::State& State)
{
    // Without a local MariaDB server, the benchmark is skipped with the reason that Start gives.
    CMariaDbServer MariaDb;
    std::string Reason;
    if (!MariaDb.Start(Reason))
    {
        State.SkipWithError(Reason.c_str());
        return;
    }
    CBenchServer Server;
    Server.GetDatabases().Configure({MariaDb.Settings()}, nullptr);
    // Language 0 is the Lua script, the only one that exports queryAsync. Here "game" is used as a
    // connection name, not as a file path.
    CResource* pResource = Server.Start(0, "game");
    CFunction* pQueries = pResource ? CBenchServer::GetExport(pResource, "queryAsync") : nullptr;
    if (pQueries == nullptr)
    {
        State.SkipWithError("the benchmark resource did not start");
        return;
    }
    using Clock = std::chrono::steady_clock;
    // An idle pass: nothing finished to deliver.
    double IdleSeconds = 0;
    // Baseline: 1000 passes are timed before any statement is in flight.
    int IdlePasses = 0;
    for (; IdlePasses < 1000; ++IdlePasses)
    {
        const auto Start = Clock::now();
        Server.GetDatabases().ProcessCompletions();
        IdleSeconds += std::chrono::duration<double>(Clock::now() - Start).count();
    }
    double BusySeconds = 0, MaxPass = 0;
    long BusyPasses = 0;
    for (auto _ : State)
    {
        CArgumentArray Arguments;
        Arguments.AddNumber(static_cast<int32_t>(1000));
        pQueries->Call(Arguments, nullptr);
        // Drains until every statement of this batch is delivered, so each iteration covers 1000
        // queries from start to finish.
        while (Server.GetDatabases().GetPendingCount() > 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the main loop's sleep
            const auto Start = Clock::now();
            Server.GetDatabases().ProcessCompletions();
            const double Pass = std::chrono::duration<double>(Clock::now() - Start).count();
            BusySeconds += Pass;
            MaxPass = std::max(MaxPass, Pass);
            ++BusyPasses;
        }
    }
    // With Iterations(5) this counts 5000 queries, divided by the run's time.
    State.counters["queries/s"] = benchmark::Counter(1000.0 * State.iterations(), benchmark::Counter::kIsRate);
    State.counters["idle pass us"] = IdleSeconds / IdlePasses * 1e6;
    // Guarded, because a batch that finishes before the first check leaves BusyPasses at zero.
    State.counters["busy pass us"] = BusyPasses ? BusySeconds / BusyPasses * 1e6 : 0;
    State.counters["max pass us"] = MaxPass * 1e6;
}

// Real time is used because most of each iteration is spent sleeping, which CPU time would not
// count.
BENCHMARK(BM_MariaDbAsyncPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
} // namespace

BENCHMARK_MAIN();
