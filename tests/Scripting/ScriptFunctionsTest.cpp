// The command and resource script functions, called as a binding would call them, with a fake
// script function standing in for a handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Native.h"
#include "Engine/ReflectionCalls.h"
#include "Scripting/ResourceCommands.h"
#include "Scripting/ResourceMgr.h"
#include "tests/Scripting/FakeScriptEngine.h"
#include "tests/Scripting/ResourceTree.h"

using namespace Tarnwell3D;

namespace
{
// A value as text: null, object, true/false, or the text itself.
std::string Describe(const CArgument* pArgument)
{
    // Tells an absent argument ("nothing") apart from one that holds null. A value with no text
    // form reads as "other".
    if (pArgument == nullptr)
        return "nothing";
    if (pArgument->IsNull())
        return "null";
    if (pArgument->IsObject())
        return "object";
    if (pArgument->GetType() == ARGUMENT_BOOLEAN)
        return pArgument->ToBoolean() ? "true" : "false";
    const char* pszText = pArgument->ToString();
    return pszText ? pszText : "other";
}

using tArguments = std::unique_ptr<CArgumentArray>;

// Records each call as its arguments joined by "|".
class CRecordingFunction : public CFunction
{
public:
    // Keeps a reference to the caller's vector, which must outlive this function. The fixture
    // declares m_Calls before m_pHandler so that it does.
    CRecordingFunction(CScripting* pScripting, std::vector<std::string>& Calls) : CFunction(pScripting), m_Calls(Calls)
    {
    }
    // Returns true and leaves the return value untouched; each call adds exactly one entry to
    // m_Calls.
    bool Call(const CArguments& Arguments, CReturnValue*) override
    {
        std::string Text;
        for (size_t i = 0; i < Arguments.GetCount(); ++i)
        {
            // For example, the arguments "JUMP", "high  up" and null are recorded as JUMP|high
            // up|null.
            Text += (i ? "|" : "") + Describe(Arguments.GetAt(i));
        }
        m_Calls.push_back(Text);
        return true;
    }

private:
    std::vector<std::string>& m_Calls;
};

class ScriptFunctionsTest : public testing::Test
{
protected:
    // Registers the script functions and then adds the resource console commands, such as start.
    // SetPassClient(true) is what gives each handler its third, caller argument in the first test.
    // dance and other exist from the start; the tests that need them started also write a meta.xml
    // and refresh.
    ScriptFunctionsTest()
    {
        m_Mgr.RegisterFunctions();
        m_Mgr.GetCommandHandlers().SetPassClient(true);
        AddResourceCommands(&m_Mgr);
        m_pDance = m_Mgr.EnsureLoadedResource("dance", "/resources/dance", "", false);
        m_pOther = m_Mgr.EnsureLoadedResource("other", "/resources/other", "", false);
        m_pHandler = Strong<CFunction>::Adopt(new CRecordingFunction(&m_Scripting, m_Calls));
    }

    // Calls a global script function as pResource's script; the first result as text, or
    // "error: <text>".
    std::string Call(CResource* pResource, const char* pszFunction, const tArguments& pArguments)
    {
        // Runs the named global as if pResource's script called it. "missing" and "error" come
        // back as plain words, so a test can tell an unregistered name from a failed call. Only
        // the first result is described.
        ReflectedFunction* pFunction = m_Scripting.GetGlobal()->GetFunction(pszFunction);
        if (pFunction == nullptr)
            return "missing";
        CNativeState State(&m_Scripting, pResource, pArguments.get());
        if (!pFunction->Call(&State))
            return "error";
        return Describe(State.GetResults().GetAt(0));
    }
    // Builds the arguments in the order name, handler function, replace flag, which both
    // addCommandHandler and exportFunction receive here.
    tArguments Handler(const char* pszName, bool bReplace = false)
    {
        tArguments pArguments(new CArgumentArray());
        pArguments->AddString(pszName);
        pArguments->Append(new CArgumentFunction(m_pHandler.Get()));
        pArguments->AddBoolean(bReplace);
        return pArguments;
    }
    static tArguments Text(const char* pszText)
    {
        tArguments pArguments(new CArgumentArray());
        pArguments->AddString(pszText);
        return pArguments;
    }

    CResourceTree m_Tree;
    CScripting m_Scripting{nullptr};
    // Declared after m_Tree and m_Scripting, which it points at, so both outlive it.
    CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), &m_Scripting};
    CResource* m_pDance = nullptr;
    CResource* m_pOther = nullptr;
    std::vector<std::string> m_Calls;
    Strong<CFunction> m_pHandler;
};

// The handler receives the command name as typed, the rest of the line as one string with its
// inner spaces kept, and the caller. The caller is null from the console and an object when
// another resource runs the command. A bare command passes null as its parameters, and "JUMP"
// still finds the handler added as "jump".
TEST_F(ScriptFunctionsTest, ScriptHandlerRunsForAnyCallerWithNameParametersAndClient)
{
    EXPECT_EQ(Call(m_pDance, "addCommandHandler", Handler("jump")), "true");
    CCommandHandlers& Commands = m_Mgr.GetCommandHandlers();
    EXPECT_TRUE(Commands.ConsoleCommandOnly("JUMP high  up", nullptr, false));
    EXPECT_TRUE(Commands.ConsoleCommandOnly("jump", m_pOther, false));
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"JUMP|high  up|null", "jump|null|object"}));
}

// A handler name belongs to the resource that added it. Adding it again fails unless replace is
// set, and only the owner may replace or remove it. A name such as start can't be taken even with
// replace. Lookups ignore case, and a call with no calling resource fails outright.
TEST_F(ScriptFunctionsTest, HandlerNamesBelongToTheirResource)
{
    EXPECT_EQ(Call(m_pDance, "addCommandHandler", Handler("jump")), "true");
    EXPECT_EQ(Call(m_pDance, "addCommandHandler", Handler("jump")), "false");
    EXPECT_EQ(Call(m_pOther, "addCommandHandler", Handler("jump", true)), "false");
    EXPECT_EQ(Call(m_pDance, "addCommandHandler", Handler("jump", true)), "true");
    EXPECT_EQ(Call(m_pDance, "addCommandHandler", Handler("start", true)), "false");
    EXPECT_EQ(Call(m_pOther, "removeCommandHandler", Text("jump")), "false");
    EXPECT_EQ(Call(m_pDance, "hasCommandHandler", Text("JUMP")), "true");
    EXPECT_EQ(Call(m_pDance, "removeCommandHandler", Text("jump")), "true");
    EXPECT_EQ(Call(m_pDance, "hasCommandHandler", Text("jump")), "false");
    EXPECT_EQ(Call(nullptr, "addCommandHandler", Handler("fly")), "error");
}

// Without a privileged name, consoleCommand from a script returns false and dance stays stopped.
// After AddPrivilegedName("OTHER") and a refresh, the same call starts dance, so the name matches
// resource other regardless of case.
TEST_F(ScriptFunctionsTest, ConsoleCommandIsTrustedForPrivilegedResourcesOnly)
{
    m_Tree.Write("resources/dance/meta.xml", "<meta/>");
    m_Tree.Write("resources/other/meta.xml", "<meta/>");
    m_Mgr.RefreshResources(false);
    EXPECT_EQ(Call(m_pOther, "consoleCommand", Text("/start dance")), "false");
    EXPECT_FALSE(m_pDance->IsRunning());
    m_Mgr.AddPrivilegedName("OTHER"); // as server.xml marks it
    m_Mgr.RefreshResources(false);
    EXPECT_EQ(Call(m_pOther, "consoleCommand", Text("/start dance")), "true");
    EXPECT_TRUE(m_pDance->IsRunning());
}

// getExport returns the same CFunction that exportFunction registered, and an unknown name gives
// null. Result is not cleared between calls, so the second call's value is read at index 1.
// Stopping the resource empties its exports.
TEST_F(ScriptFunctionsTest, ExportsAreKeptWhileRunningAndCopiedOut)
{
    m_Tree.Write("resources/dance/meta.xml", "<meta/>");
    m_Mgr.RefreshResources(false);
    // Exports are kept only while the resource runs, so it is started first.
    ASSERT_TRUE(m_pDance->Start());
    EXPECT_EQ(Call(m_pDance, "exportFunction", Handler("spin")), "true");
    CReturnValue Result;
    ReflectedClass* pClass = m_Mgr.GetResourceClass();
    ASSERT_TRUE(Reflection::Call(&m_Scripting, m_pDance, pClass->GetFunction("getExport"), *Text("spin"), &Result));
    ASSERT_NE(Result.GetAt(0), nullptr);
    EXPECT_EQ(Result.GetAt(0)->ToFunction(), m_pHandler.Get());
    ASSERT_TRUE(Reflection::Call(&m_Scripting, m_pDance, pClass->GetFunction("getExport"), *Text("nothing"), &Result));
    EXPECT_TRUE(Result.GetAt(1)->IsNull());
    m_pDance->Stop(false);
    EXPECT_EQ(m_pDance->GetExports().GetCount(), 0u); // everything a resource registers goes with it
}

// File functions act on the calling resource only.
struct FileCase
{
    const char* name;
    const char* function;
    const char* path;
    // The first result, in the form Describe prints it.
    const char* expected;
};

// Paths are relative to the calling resource's folder and may not use .. to leave it. A path
// starting with / reads from the server's file system, so loadTextFile reaches another resource's
// file that way, while createFile refuses the root.
const FileCase kFileCases[] = {
    {"ReadsOwnFile", "loadTextFile", "notes.txt", "dance notes"},
    {"MissingFile", "loadTextFile", "gone.txt", "null"},
    {"ParentRefused", "loadTextFile", "../other/notes.txt", "null"},
    {"ServerFileSystemReadable", "loadTextFile", "/resources/other/notes.txt", "other notes"},
    {"ExistsInside", "fileExists", "notes.txt", "true"},
    {"ExistsRefusesParent", "fileExists", "../other/notes.txt", "false"},
    {"CreateRefusesRoot", "createFile", "/made.txt", "null"},
};

class ResourceFileFunctionTest : public ScriptFunctionsTest, public testing::WithParamInterface<FileCase>
{
};

TEST_P(ResourceFileFunctionTest, StaysWithTheCallingResource)
{
    const FileCase& c = GetParam();
    // Both resources get a notes.txt with different text, so a result shows whose file was read.
    m_Tree.Write("resources/dance/notes.txt", "dance notes");
    m_Tree.Write("resources/other/notes.txt", "other notes");
    EXPECT_EQ(Call(m_pDance, c.function, Text(c.path)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ResourceFileFunctionTest, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

TEST_F(ScriptFunctionsTest, SavedTextReadsBack)
{
    // saveTextFile takes a path and then the text. The saved folder doesn't exist yet, so the save
    // has to create it.
    tArguments pArguments = Text("saved/data.txt");
    pArguments->AddString("kept text");
    EXPECT_EQ(Call(m_pDance, "saveTextFile", pArguments), "true");
    EXPECT_EQ(m_Tree.Read("resources/dance/saved/data.txt"), "\xEF\xBB\xBFkept text"); // UTF-8 with its mark
    // loadTextFile drops the byte order mark again and returns only the text.
    EXPECT_EQ(Call(m_pDance, "loadTextFile", Text("saved/data.txt")), "kept text");
}
} // namespace
