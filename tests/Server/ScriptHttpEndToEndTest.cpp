// End-to-end script HTTP: a Lua resource of the built server calls httpGet against an endpoint of
// our own; the body and the completion reach its functions, and a full table or a bad scheme is
// reported as the script expects.
#include "tests/Multiplayer/HTTPEndpoint.h"
#include "tests/Server/ServerProcess.h"

namespace
{
struct ScriptHttpCase
{
    const char* m_Name;
    std::string m_Call; // Lua: the arguments of httpGet after the URL, with the ENDPOINT placeholder in the URL
    std::vector<std::string> m_Expected;
};

void PrintTo(const ScriptHttpCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

class ScriptHttpEndToEnd : public ServerProcess, public testing::WithParamInterface<ScriptHttpCase>
{
};

TEST_P(ScriptHttpEndToEnd, CallsBackWithTheBodyAndTheEnd)
{
    const ScriptHttpCase& Case = GetParam();
    CHTTPEndpoint Endpoint;
    ASSERT_TRUE(Endpoint.Start());
    std::string Script = Case.m_Call;
    for (size_t At; (At = Script.find("ENDPOINT")) != std::string::npos;)
        Script.replace(At, 8, Endpoint.Url(""));
    std::system(("mkdir -p '" + m_Folder + "/resources/web'").c_str());
    std::ofstream(m_Folder + "/resources/web/meta.xml")
        << "<meta><script src=\"main.lua\" type=\"server\" language=\"lua\"/></meta>";
    std::ofstream(m_Folder + "/resources/web/main.lua") << Script;
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                "</port><httpserver>false</httpserver><resources><resource src=\"web\"/></resources>");
    Start({"-noinput"}, false);
    for (const std::string& Line : Case.m_Expected)
        EXPECT_TRUE(WaitForConsole(Line, 10s)) << Line << "\n" << Console();
}

const ScriptHttpCase kScriptHttpCases[] = {
    {"GetCallsBackWithTheBody",
     R"(print("started " .. tostring(httpGet("ENDPOINT/hello", "",
            function(piece) print("piece " .. tostring(piece)) end,
            function(result, code) print("done " .. result .. " " .. code) end))))",
     {"started true", "piece hello body", "done 0 200"}},
    {"PostBody",
     R"(httpGet("ENDPOINT/echo", "x=1", function(piece) print("echo " .. tostring(piece)) end,
            function(result, code) print("done " .. result .. " " .. code) end))",
     {"echo POST x=1", "done 0 200"}},
    {"ZeroFromTheDataFunctionStops",
     R"(httpGet("ENDPOINT/hello", "", function(piece) return 0 end,
            function(result, code) print("done " .. result .. " " .. code) end))",
     {"done 23 200"}},
    {"FileSchemeFails",
     R"(httpGet("file:///etc/passwd", "", function(piece) print("leak " .. tostring(piece)) end,
            function(result, code) print("done " .. result .. " " .. code) end))",
     {"done 1 0"}},
};

INSTANTIATE_TEST_SUITE_P(Requests, ScriptHttpEndToEnd, testing::ValuesIn(kScriptHttpCases),
                         [](const testing::TestParamInfo<ScriptHttpCase>& Info)
                         { return std::string(Info.param.m_Name); });
} // namespace
