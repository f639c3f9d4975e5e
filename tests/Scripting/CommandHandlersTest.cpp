/*
 * Drives a CCommandHandlers registry with handlers that only record what they are given, so each
 * test can compare the calls seen against a table. Before every test the fixture registers two
 * console handlers, one resource handler and a fallback. The parameterised cases push one line
 * through ConsoleCommand or ConsoleCommandOnly and check the return value and both call lists. The
 * other tests cover name clashes, removal by resource, a handler that removes itself while it
 * runs, and the logger stack.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Scripting/CommandHandlers.h"

using namespace Tarnwell3D;

namespace
{
// One call a handler saw; a null parameter text is recorded as nullopt.
struct tCall
{
    // The name exactly as Execute received it, in the caller's case: NameIgnoresCase expects
    // "START", not the registered "start".
    std::string m_Command;
    // Tells "no parameters" from "empty parameters": FallbackSeesNullWithoutSeparator expects
    // nullopt, while NoSeparatorGivesEmpty expects "".
    std::optional<std::string> m_Parameters;
};

// A handler that records its calls; console-only unless made for a resource.
class CRecordingHandler : public CCommandHandler
{
public:
    explicit CRecordingHandler(std::vector<tCall>& Calls) : m_Calls(Calls) {}
    // Passes the resource to the base class, so RemoveHandlers and RemoveCommandHandler can match
    // this handler by its owner.
    CRecordingHandler(std::vector<tCall>& Calls, CResource* pResource) : CCommandHandler(pResource), m_Calls(Calls) {}
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject*) override
    {
        // Copies both texts into owned strings, so the recorded calls do not rely on the caller's
        // buffers once Execute returns.
        m_Calls.push_back(tCall{pszCommand, pszParameters ? std::optional<std::string>(pszParameters) : std::nullopt});
    }

private:
    // Points into a vector owned by the fixture, which must outlive the handler.
    std::vector<tCall>& m_Calls;
};

// Serves as the owner of every resource handler in these tests; the registry only compares it with
// other owners.
CResource* const kResource = reinterpret_cast<CResource*>(0x10); // only compared, never used

// Gives each test a fresh registry with "start" and "say" (console-only), "dance" (owned by
// kResource) and a fallback for names nothing matched.
class CommandRegistryFixture
{
protected:
    CommandRegistryFixture()
    {
        m_Commands.AddCommandHandler(new CRecordingHandler(m_Handled), "start");
        m_Commands.AddCommandHandler(new CRecordingHandler(m_Handled), "say");
        m_Commands.AddResourceHandler(new CRecordingHandler(m_Handled, kResource), "dance", false);
        m_Commands.AddUnhandledCmdProc(new CRecordingHandler(m_Unhandled));
    }

    CCommandHandlers m_Commands{nullptr};
    std::vector<tCall> m_Handled;
    std::vector<tCall> m_Unhandled;
};

struct LineCase
{
    const char* name;
    const char* line;
    bool trusted;
    bool consoleCommand; // ConsoleCommand instead of ConsoleCommandOnly
    bool result;
    // The calls each list must hold afterwards, in order. An empty list means that side must not
    // run at all.
    std::vector<tCall> handled;
    std::vector<tCall> unhandled;
};

// Trigger keeps at most this many characters of the parameters, as LongLinesAndParametersAreCut
// expects.
const std::string kLongParameters(255, 'p');

// Only the first space splits the name from its parameters ("start  race" gives " race"), and
// trailing line ends are dropped. With ConsoleCommand, a line without "/" goes whole to "say",
// while a "/" line needs c.trusted for the console-only "start".
const LineCase kLineCases[] = {
    {"NameAndParameters", "start race", true, false, true, {{"start", "race"}}, {}},
    {"NameIgnoresCase", "START Race", true, false, true, {{"START", "Race"}}, {}},
    {"SecondSpaceKept", "start  race", true, false, true, {{"start", " race"}}, {}},
    {"NoSeparatorGivesEmpty", "start", true, false, true, {{"start", ""}}, {}},
    {"LineFeedEndsName", "start\n", true, false, true, {{"start", ""}}, {}},
    {"TrailingLineEndsStripped", "say hello\r\n", true, false, true, {{"say", "hello"}}, {}},
    {"UnknownGoesToFallback", "fly high", true, false, false, {}, {{"fly", "high"}}},
    {"FallbackSeesNullWithoutSeparator", "fly", true, false, false, {}, {{"fly", std::nullopt}}},
    {"ConsoleOnlyRefusedWhenUntrusted", "start race", false, false, false, {}, {}},
    {"ScriptHandlerRunsUntrusted", "dance now", false, false, true, {{"dance", "now"}}, {}},
    {"SlashLineIsCommand", "/start race", false, true, false, {}, {}},
    {"SlashLineTrusted", "/start race", true, true, true, {{"start", "race"}}, {}},
    {"PlainLineIsChat", "hello all", true, true, true, {{"say", "hello all"}}, {}},
    {"EmptyLineRefused", "", true, true, false, {}, {}},
    {"SlashAloneRefused", "/", true, true, false, {}, {}},
};

class CommandLineTest : public CommandRegistryFixture, public testing::TestWithParam<LineCase>
{
};

void ExpectCalls(const std::vector<tCall>& Actual, const std::vector<tCall>& Expected, const char* pszWhat)
{
    // ASSERT stops this helper before indexing past the shorter vector when the sizes differ.
    ASSERT_EQ(Actual.size(), Expected.size()) << pszWhat;
    for (size_t i = 0; i < Actual.size(); ++i)
    {
        EXPECT_EQ(Actual[i].m_Command, Expected[i].m_Command) << pszWhat;
        EXPECT_EQ(Actual[i].m_Parameters, Expected[i].m_Parameters) << pszWhat;
    }
}

TEST_P(CommandLineTest, SplitsTrustsAndFallsBack)
{
    const LineCase& c = GetParam();
    // c.trusted is passed as the third argument of both calls. A refused line must leave both call
    // lists empty.
    const bool bResult = c.consoleCommand ? m_Commands.ConsoleCommand(c.line, nullptr, c.trusted)
                                          : m_Commands.ConsoleCommandOnly(c.line, nullptr, c.trusted);
    EXPECT_EQ(bResult, c.result);
    ExpectCalls(m_Handled, c.handled, "handled");
    ExpectCalls(m_Unhandled, c.unhandled, "unhandled");
}

// Uses each case's name as the test name, so names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

class CommandRegistryTest : public CommandRegistryFixture, public testing::Test
{
};

TEST_F(CommandRegistryTest, LongLinesAndParametersAreCut)
{
    // "/say " plus 250 characters is a 255-character line and is accepted; one more character, 256
    // in all, is refused.
    EXPECT_TRUE(m_Commands.ConsoleCommand(("/say " + std::string(250, 'x')).c_str(), nullptr, true));
    EXPECT_FALSE(m_Commands.ConsoleCommand(("/say " + std::string(251, 'x')).c_str(), nullptr, true));
    // The 259 characters of parameters reach the handler cut to the first 255.
    EXPECT_TRUE(m_Commands.Trigger("say", (kLongParameters + "tail").c_str(), nullptr, true));
    ASSERT_EQ(m_Handled.size(), 2u);
    EXPECT_EQ(*m_Handled[1].m_Parameters, kLongParameters);
}

TEST_F(CommandRegistryTest, NamesAreUniqueAndReplacedOnlyByTheirResource)
{
    // Names compare without case, so "START" clashes with "start" and is refused.
    EXPECT_FALSE(m_Commands.AddCommandHandler(new CRecordingHandler(m_Handled), "START"));
    EXPECT_FALSE(m_Commands.AddResourceHandler(new CRecordingHandler(m_Handled, kResource), "dance", false));
    // The same owner with the flag true replaces "dance", whatever the case of the name.
    EXPECT_TRUE(m_Commands.AddResourceHandler(new CRecordingHandler(m_Handled, kResource), "DANCE", true));
    // A handler with another owner (here none) cannot replace "dance", even with the flag true.
    EXPECT_FALSE(m_Commands.AddResourceHandler(new CRecordingHandler(m_Handled, nullptr), "dance", true));
    // Removal also needs the matching owner, so a null resource removes nothing.
    EXPECT_FALSE(m_Commands.RemoveCommandHandler("dance", nullptr));
    EXPECT_TRUE(m_Commands.RemoveCommandHandler("Dance", kResource));
    EXPECT_FALSE(m_Commands.HasCommandHandler("dance"));
}

TEST_F(CommandRegistryTest, RemovingAResourceKeepsNativeHandlers)
{
    m_Commands.AddResourceHandler(new CRecordingHandler(m_Handled, kResource), "jump", false);
    // 2 counts the two kResource handlers, "dance" and "jump". The native "start" and "say" stay.
    EXPECT_EQ(m_Commands.RemoveHandlers(kResource), 2u);
    EXPECT_TRUE(m_Commands.HasCommandHandler("start"));
    EXPECT_FALSE(m_Commands.HasCommandHandler("jump"));
}

// A handler that removes every handler of its resource, itself included, while it runs.
class CSelfRemovingHandler : public CCommandHandler
{
public:
    // Owned by kResource, so its own RemoveHandlers call removes it too.
    CSelfRemovingHandler(CCommandHandlers& Commands, std::vector<std::string>& Events)
        : CCommandHandler(kResource), m_Commands(Commands), m_Events(Events)
    {
    }
    // Records its destruction, so the test can check it comes only after Execute has finished.
    ~CSelfRemovingHandler() override { m_Events.push_back("destroyed"); }
    void Execute(const char*, const char*, CBaseObject*) override
    {
        m_Commands.RemoveHandlers(kResource);
        // GetName still gives "leave" here, after the handler's own removal.
        m_Events.push_back("still running as " + GetName());
    }

private:
    CCommandHandlers& m_Commands;
    std::vector<std::string>& m_Events;
};

TEST_F(CommandRegistryTest, HandlerRemovedWhileRunningLivesUntilItReturns)
{
    std::vector<std::string> Events;
    m_Commands.AddResourceHandler(new CSelfRemovingHandler(m_Commands, Events), "leave", false);
    EXPECT_TRUE(m_Commands.ConsoleCommandOnly("leave", nullptr, false));
    // The order proves the handler was destroyed only after Execute returned, not during the
    // RemoveHandlers call.
    EXPECT_EQ(Events, (std::vector<std::string>{"still running as leave", "destroyed"}));
    EXPECT_FALSE(m_Commands.HasCommandHandler("leave"));
}

// A logger that keeps what it is given.
class CKeepingLogger : public Logger
{
public:
    void Log(eLogType, const char* pszText) override { m_Lines.push_back(pszText); }
    std::vector<std::string> m_Lines;
};

TEST_F(CommandRegistryTest, PushedLoggerReceivesRepliesUntilPopped)
{
    CKeepingLogger Captured;
    m_Commands.PushLogger(&Captured);
    // Between PushLogger and PopLogger, GetLogger hands out the pushed logger.
    m_Commands.GetLogger()->Log(LOGTYPE_INFO, "one");
    m_Commands.PopLogger();
    // After PopLogger, replies go elsewhere again, and the captured lines keep only "one".
    EXPECT_NE(m_Commands.GetLogger(), &Captured);
    EXPECT_EQ(Captured.m_Lines, std::vector<std::string>{"one"});
}
} // namespace
