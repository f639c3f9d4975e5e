/*
 * Checks the server's command-line parser case by case. Each case lists the arguments that follow
 * the program path, and Parse runs on them with the path put in front. Describe then renders the
 * parsed options as one string, which is compared whole, so a field that is set wrongly or left
 * over shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Server/App/CommandLineOptions.h"

namespace
{
// Renders what was parsed, one field per item, so each case states the whole outcome.
std::string Describe(const CCommandLineOptions& Options)
{
    // Describe fixes the output order, not the arguments, so "-dumpdoc -noinput -MULTITHREADED"
    // renders as "multithreaded dumpdoc noinput". Value options appear only when present, while
    // the config path always appears, defaulting to server.xml.
    std::string Out = "config=" + Options.m_ConfigPath;
    if (Options.m_Port.m_bPresent)
        Out += " port=" + Options.m_Port.m_Value;
    if (Options.m_HttpPort.m_bPresent)
        Out += " httpport=" + Options.m_HttpPort.m_Value;
    if (Options.m_RConPort.m_bPresent)
        Out += " rconport=" + Options.m_RConPort.m_Value;
    if (Options.m_MaxPlayers.m_bPresent)
        Out += " maxplayers=" + Options.m_MaxPlayers.m_Value;
    if (Options.m_BindIP.m_bPresent)
        Out += " bindip=" + Options.m_BindIP.m_Value;
    // Presence and value are kept separately, so whichever of -multithreaded and
    // -disablemultithreaded comes later decides the mode.
    if (Options.m_Multithreaded.m_bPresent)
        Out += Options.m_Multithreaded.m_Value ? " multithreaded" : " singlethreaded";
    if (Options.m_bDumpDoc)
        Out += " dumpdoc";
    if (Options.m_bNoInput)
        Out += " noinput";
    return Out;
}

struct Case
{
    const char* m_Name;
    std::vector<const char*> m_Arguments; // after the program path
    std::string m_Expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.m_Name;
}

// BindIPCutTo63 passes 70 characters and expects the first 63. A value option given last with no
// value leaves that option absent.
const Case kCases[] = {
    {"Nothing", {}, "config=server.xml"},
    {"Ports",
     {"-port", "22005", "-httpport", "8080", "-rconport", "0"},
     "config=server.xml port=22005 httpport=8080 rconport=0"},
    {"OptionsIgnoreCase", {"-PORT", "1", "-Config", "other.xml"}, "config=other.xml port=1"},
    {"ValueOptionLastHasNoEffect", {"-port"}, "config=server.xml"},
    {"LastOneWins", {"-port", "1", "-port", "2"}, "config=server.xml port=2"},
    {"UnknownArgumentsAreIgnored", {"-foo", "5", "-allowadmin", "-port", "3"}, "config=server.xml port=3"},
    // Numbers are kept as written; the server checks them as it checks server.xml.
    {"MaxPlayersAsWritten", {"-maxplayers", "500"}, "config=server.xml maxplayers=500"},
    {"PortAsWritten", {"-port", "abc"}, "config=server.xml port=abc"},
    {"BindIPCutTo63",
     {"-bindip", "0123456789012345678901234567890123456789012345678901234567890123456789"},
     "config=server.xml bindip=012345678901234567890123456789012345678901234567890123456789012"},
    {"MultithreadedThenDisabled", {"-multithreaded", "-disablemultithreaded"}, "config=server.xml singlethreaded"},
    {"Flags", {"-dumpdoc", "-noinput", "-MULTITHREADED"}, "config=server.xml multithreaded dumpdoc noinput"},
};

class CommandLineTest : public testing::TestWithParam<Case>
{
};

TEST_P(CommandLineTest, Parses)
{
    // Parse receives a full argument vector with the program path first.
    std::vector<const char*> Arguments = {"./brindle-server"};
    Arguments.insert(Arguments.end(), GetParam().m_Arguments.begin(), GetParam().m_Arguments.end());
    CCommandLineOptions Options;
    Options.Parse(int(Arguments.size()), Arguments.data());
    EXPECT_EQ(Describe(Options), GetParam().m_Expected);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.m_Name); });

} // namespace
