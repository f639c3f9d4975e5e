// End-to-end: the web console and the metrics endpoint on the remote console's listener of the
// built server. The page is driven in a real headless Chromium (tests/Server/WebConsole/
// browser_check.py, with a protocol-client player) and /metrics is read by prometheus_client's own
// parser (metrics_check.py); both scripts must pass. The browser test saves its screenshot in the
// build folder as webconsole.png.
#include <cstdlib>

#include "tests/Server/CurlCommand.h"
#include "tests/Server/ServerProcess.h"

namespace
{

// Written into the config as the remote console password, and passed to the browser script so it
// can log in.
const char* const kPassword = "letmein";
// Given to the server as the metrics token and sent by metrics_check.py.
const char* const kToken = "scrape-token-1";

// Runs a shell command with its output discarded; true only when it exits with status 0. This
// serves for both file checks and Python imports.
bool HasProgram(const char* pszCheck)
{
    return std::system((std::string(pszCheck) + " >/dev/null 2>&1").c_str()) == 0;
}

class WebConsoleEndToEnd : public ServerProcess
{
protected:
    // The demo resource keeps a 50 ms interval running and prints "demo running", which marks it
    // as started. The token may be empty, which the last test relies on. The remote console
    // listens on its own port.
    void StartServer(const std::string& Token)
    {
        WriteFile("resources/demo/meta.xml",
                  "<meta><script src=\"main.lua\" type=\"server\" language=\"lua\"/></meta>");
        WriteFile("resources/demo/main.lua", "setInterval(function() end, 50)\nprint('demo running')");
        m_RConPort = FindFreePort();
        m_GamePort = FindFreePort();
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_GamePort) +
                    "</port><httpserver>false</httpserver><game>gta:vc</game><rcon>true</rcon><rconport>" +
                    std::to_string(m_RConPort) + "</rconport><rconpassword>" + kPassword +
                    "</rconpassword><metricstoken>" + Token +
                    "</metricstoken><resources><resource src=\"demo\"/></resources>");
        Start({}, false);
        ASSERT_TRUE(WaitForConsole("demo running", 10s)) << Console();
    }
    // Runs a checker script; its output goes to the test's output.
    int RunScript(const std::string& Script, const std::string& Arguments)
    {
        // stderr is merged into stdout. The raw std::system status is returned, and it is 0 only
        // when the script exits with 0.
        const std::string Command =
            "/usr/bin/python3 " BRINDLE_SOURCE_DIR "/tests/Server/WebConsole/" + Script + " " + Arguments + " 2>&1";
        return std::system(Command.c_str());
    }

    uint16_t m_RConPort = 0;
    uint16_t m_GamePort = 0;
};

TEST_F(WebConsoleEndToEnd, OperatorUsesThePageInChromium)
{
    // The test is skipped rather than failed when the browser tooling is absent.
    if (!HasProgram("test -x /usr/bin/chromium -a -x /usr/bin/chromedriver") ||
        !HasProgram("/usr/bin/python3 -c 'import selenium'"))
        GTEST_SKIP() << "chromium, chromedriver or python3-selenium is not installed (scripts/install-dependencies)";
    StartServer(kToken);
    const std::string Arguments = "--port " + std::to_string(m_RConPort) + " --game-port " +
                                  std::to_string(m_GamePort) + " --password " + kPassword +
                                  " --resource demo --client " BRINDLE_BINARY_DIR "/tools/protoclient-cli"
                                  " --screenshot " BRINDLE_BINARY_DIR "/webconsole.png";
    EXPECT_EQ(RunScript("browser_check.py", Arguments), 0) << Console();
    // The browser script's kick must show in the server log with the operator's loopback address.
    EXPECT_NE(Console().find("admin 127.0.0.1 ran: /kick"), std::string::npos)
        << "every action is logged with the operator's address\n"
        << Console();
}

TEST_F(WebConsoleEndToEnd, MetricsParseWithTheTokenOnly)
{
    if (!HasProgram("/usr/bin/python3 -c 'import prometheus_client'"))
        GTEST_SKIP() << "python3-prometheus-client is not installed (scripts/install-dependencies)";
    StartServer(kToken);
    EXPECT_EQ(RunScript("metrics_check.py",
                        "--port " + std::to_string(m_RConPort) + " --token " + kToken + " --resource demo"),
              0)
        << Console();
}

TEST_F(WebConsoleEndToEnd, WithoutATokenMetricsAreOffButThePageIsServed)
{
    StartServer("");
    const std::string Base = "http://127.0.0.1:" + std::to_string(m_RConPort);
    // With no token, /metrics answers 404 even to an empty Bearer header.
    EXPECT_EQ(RunCurl("-H 'Authorization: Bearer '", Base + "/metrics", m_Folder + "/body").m_Status, 404);
    const tCurlReply Page = RunCurl("", Base + "/", m_Folder + "/body");
    EXPECT_EQ(Page.m_Status, 200);
    EXPECT_NE(Page.m_Body.find("<script src=\"/console.js\""), std::string::npos) << Page.m_Body;
    EXPECT_EQ(RunCurl("", Base + "/console.js", m_Folder + "/body").m_Status, 200);
    // The page must stay under 100 KiB.
    EXPECT_LT(Page.m_Body.size(), 100u * 1024u);
}

} // namespace
