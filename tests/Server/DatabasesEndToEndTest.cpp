// End-to-end: three resources, in Lua, JavaScript and Squirrel (tests/Server/Databases), share one
// connection named in server.xml, on an SQLite file and on a MariaDB server started for the test.
// What one writes the next reads, the same query gives the same values in each language, and the
// asynchronous callbacks run on the server's main loop.
#include "tests/Scripting/Database/MariaDbServer.h"
#include "tests/Server/ServerProcess.h"

namespace
{

class DatabasesEndToEnd : public ServerProcess, public testing::WithParamInterface<const char*>
{
protected:
    // Builds the configuration for the chosen engine, copies the three resources and starts the
    // server with a console, so the test can type commands. The SQLite file path is relative to
    // the server folder, and a MariaDB server that fails to start skips the test with its reason.
    void SetUp() override
    {
        ServerProcess::SetUp();
        std::string Connection;
        if (std::string(GetParam()) == "sqlite")
            Connection = "<database name=\"shared\" type=\"sqlite\" path=\"databases/shared.db\" />";
        else
        {
            std::string Reason;
            if (!m_MariaDb.Start(Reason))
                GTEST_SKIP() << Reason;
            Connection = "<database name=\"shared\" type=\"mariadb\" host=\"127.0.0.1\" port=\"" +
                         std::to_string(m_MariaDb.GetPort()) + "\" user=\"root\" password=\"\" database=\"" +
                         CMariaDbServer::kDatabase + "\" />";
        }
        // Copying "Databases/." puts the folder's contents, not the folder itself, under
        // resources.
        const std::string Copy = "mkdir -p '" + m_Folder +
                                 "/resources' && cp -r '" BRINDLE_SOURCE_DIR "/tests/Server/Databases/.' '" + m_Folder +
                                 "/resources/'";
        ASSERT_EQ(std::system(Copy.c_str()), 0);
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                    "</port><httpserver>false</httpserver>" + Connection);
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }

    CMariaDbServer m_MariaDb;
};

TEST_P(DatabasesEndToEnd, ThreeLanguagesShareOneConnection)
{
    // Each resource starts only after the previous one printed its async count, so the rows each
    // sees reflect this order.
    const char* const Languages[] = {"lua", "js", "squirrel"};
    for (const char* pszLanguage : Languages)
    {
        Type(std::string("start db_") + pszLanguage);
        ASSERT_TRUE(WaitForConsole(std::string("db[") + pszLanguage + "] async count", 20s)) << Console();
    }
    const std::string Text = Console();
    EXPECT_NE(Text.find("db[lua] seen lua"), std::string::npos) << Text;
    EXPECT_NE(Text.find("db[js] seen lua,js"), std::string::npos) << Text;
    EXPECT_NE(Text.find("db[squirrel] seen lua,js,squirrel"), std::string::npos) << Text;
    // The counts climb by one per language (lua 1, js 2, squirrel 3), as each resource adds its
    // own row to the shared data.
    int Count = 1;
    for (const char* pszLanguage : Languages)
    {
        const std::string Tag = std::string("db[") + pszLanguage + "] ";
        EXPECT_NE(Text.find(Tag + "values 42 text 2.5 true"), std::string::npos) << Text;
        EXPECT_NE(Text.find(Tag + "async count " + std::to_string(Count++)), std::string::npos) << Text;
    }
    // No script error may appear in any language.
    EXPECT_EQ(Text.find("SCRIPT ERROR"), std::string::npos) << Text;
    // A clean quit must end the process with exit code 0.
    Type("quit");
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabasesEndToEnd, testing::Values("sqlite", "mariadb"),
                         [](const testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

} // namespace
