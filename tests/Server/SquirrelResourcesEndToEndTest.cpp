// End-to-end: the built server running Squirrel resources beside a Lua one, driven from
// server.xml and its console: commands, a closure kept between calls, a bad script, a stuck script.
#include <fstream>

#include "tests/Server/ServerProcess.h"

namespace
{

class SquirrelResourcesEndToEnd : public ServerProcess
{
protected:
    // Lays out resources/<Name> under the test folder: meta.xml names one server script of the
    // given language, and the script is written in binary mode so its bytes reach disk exactly as
    // given.
    void WriteResource(const std::string& Name, const std::string& Language, const std::string& File,
                       const std::string& Script)
    {
        const std::string Folder = m_Folder + "/resources/" + Name;
        std::system(("mkdir -p '" + Folder + "'").c_str());
        std::ofstream(Folder + "/meta.xml")
            << "<meta><script src=\"" << File << "\" type=\"server\" language=\"" << Language << "\"/></meta>";
        std::ofstream(Folder + "/" + File, std::ios::binary) << Script;
    }

    void SetUp() override
    {
        ServerProcess::SetUp();
        // The local greetings is captured by the sqhi closure, so its count carries over from one
        // command to the next. sqspin never returns, which tests the time limit. sqescape tries to
        // build a file through the class of stdout and prints whatever refusal it catches.
        WriteResource("sqhello", "squirrel", "main.nut", R"(
            print("squirrel started in " + thisResource.name);
            local greetings = 0;
            addCommandHandler("sqhi", function(command, parameters, client) {
                print("sqhi got [" + parameters + "] greeting " + ++greetings);
            });
            addCommandHandler("sqspin", function(command, parameters, client) { while (true) {} });
            addCommandHandler("sqescape", function(command, parameters, client) {
                try { stdout.getclass()("escape.txt", "w"); } catch (e) { print("escape refused: " + e); }
            });
        )");
        WriteResource("luahello", "lua", "main.lua", R"(
            print("lua started beside squirrel")
        )");
        WriteResource("sqbroken", "squirrel", "broken.nut", "local x = = 1;\n");
        // FindFreePort is called once for the game port and once for the HTTP port, and the HTTP
        // server itself is turned off.
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) + "</port><httpport>" +
                    std::to_string(FindFreePort()) + "</httpport><httpserver>false</httpserver>" +
                    "<game>gta:vc</game><resources><resource src=\"sqhello\"/><resource src=\"luahello\"/>" +
                    "<resource src=\"sqbroken\"/></resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }
};

TEST_F(SquirrelResourcesEndToEnd, RunsSquirrelResourcesAndSurvivesTheBadOnes)
{
    ASSERT_TRUE(WaitForConsole("squirrel started in sqhello", 10s)) << Console();
    ASSERT_TRUE(WaitForConsole("lua started beside squirrel", 10s)) << Console();
    // The doubled space must reach the handler as typed; the result is checked at the end as "[two
    // spaces] greeting 1".
    Type("sqhi two  spaces");
    Type("sqescape");
    ASSERT_TRUE(WaitForConsole("escape refused: a standard stream cannot be constructed", 10s)) << Console();
    Type("sqspin");
    // The stuck handler is given longer than the other waits, so the server has time to interrupt
    // it.
    ASSERT_TRUE(WaitForConsole("script stopped: it ran longer than", 20s)) << Console();
    // The counter reaching 2 shows the closure and its captured local survived the interrupted
    // script.
    Type("sqhi again");
    ASSERT_TRUE(WaitForConsole("sqhi got [again] greeting 2", 10s)) << Console();
    // Console text accumulates, so lines printed before the last wait can still be checked here.
    const std::string Text = Console();
    EXPECT_NE(Text.find("sqhi got [two  spaces] greeting 1"), std::string::npos) << Text;
    EXPECT_NE(Text.find("SCRIPT ERROR: broken.nut:1:"), std::string::npos) << Text;
    EXPECT_NE(Text.find("in resource 'sqhello'"), std::string::npos) << Text;
    // The file the Squirrel handler tried to open must not exist in the test folder.
    std::ifstream Escaped(m_Folder + "/escape.txt");
    EXPECT_FALSE(Escaped.good());
    Type("quit");
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
}

} // namespace
