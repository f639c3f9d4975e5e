// End-to-end: the sample game mode in its three languages, run by the built server from a copy of
// sample/resources. Each starts, answers the operator's commands alike and survives odd input.
#include "tests/Server/ServerProcess.h"

namespace
{

class SampleResourcesEndToEnd : public ServerProcess
{
protected:
    void SetUp() override
    {
        ServerProcess::SetUp();
        const std::string Copy = "cp -r '" BRINDLE_SOURCE_DIR "/sample/resources' '" + m_Folder + "/'";
        ASSERT_EQ(std::system(Copy.c_str()), 0);
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                    "</port><httpserver>false</httpserver><resources><resource src=\"freeroam\"/></resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }
};

TEST_F(SampleResourcesEndToEnd, EachLanguageVersionStartsAndAnswersAlike)
{
    // Their commands share names, so one version runs at a time.
    const char* const kVersions[] = {"freeroam", "freeroam_js", "freeroam_squirrel"};
    const char* pszPrevious = nullptr;
    for (const char* pszName : kVersions)
    {
        SCOPED_TRACE(pszName);
        const std::string Name = pszName;
        if (pszPrevious != nullptr)
        {
            Type(std::string("stop ") + pszPrevious);
            Type("start " + Name);
        }
        ASSERT_TRUE(WaitForConsole(Name + " is running on Linux", 10s)) << Console();
        Type("roll");
        Type("roll 20");
        Type("roll not-a-number");
        Type("roll 1");
        Type("joins");
        ASSERT_TRUE(WaitForConsole(Name + ": 0 joins since the start", 10s)) << Console();
        Type("time 18");
        Type("time later");
        pszPrevious = pszName;
    }
    const std::string Text = Console();
    EXPECT_EQ(Text.find("SCRIPT ERROR"), std::string::npos) << Text;
    Type("quit");
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
}

// What a newcomer runs first: the sample server.xml as shipped starts a script in every language.
TEST_F(ServerProcess, TheSampleConfigurationRunsEachLanguage)
{
    const std::string Copy = "cp -r '" BRINDLE_SOURCE_DIR "/sample/resources' '" BRINDLE_SOURCE_DIR
                             "/sample/server.xml' '" +
                             m_Folder + "/'";
    ASSERT_EQ(std::system(Copy.c_str()), 0);
    const std::string Port = std::to_string(FindFreePort()), HttpPort = std::to_string(FindFreePort());
    StartWithConsole({"-bindip", "127.0.0.1", "-port", Port.c_str(), "-httpport", HttpPort.c_str()});
    for (const char* pszLine : {"freeroam is running on Linux", "hello_js: JavaScript is running on Linux",
                                "hello_squirrel: Squirrel is running on Linux", "3/3 Resources loaded, 0 failed"})
        ASSERT_TRUE(WaitForConsole(pszLine, 10s)) << Console();
    Type("hellojs Ann");
    Type("hellosq");
    EXPECT_TRUE(WaitForConsole("Hello from JavaScript, Ann!", 10s)) << Console();
    EXPECT_TRUE(WaitForConsole("Hello from Squirrel, operator!", 10s)) << Console();
    Type("quit");
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
}

} // namespace
