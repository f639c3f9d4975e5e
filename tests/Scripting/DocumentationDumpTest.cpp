// "dumpdoc" against a reflection tree, constants, events and commands built by the test: the
// attributes and nesting of Documentation.xml, the constants' signedness, the event comments, and
// files that are complete (no temporary file left) and identical on a second run.
#include "Scripting/DumpDocumentationCommandHandler.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <tinyxml.h>

#include "Scripting/ResourceMgr.h"
#include "Scripting/Scripting.h"
#include "tests/Scripting/ResourceTree.h"

using namespace Tarnwell3D;

namespace
{

// A native callback that does nothing and reports success. It is used wherever the reflection API
// asks for a function, getter or setter.
bool Nothing(CNativeState*, int, void*)
{
    return true;
}

// Builds a reflection tree before each test. It has namespace shapes (Shape, and Circle derived
// from Shape), an empty namespace, and zoo (Animal). It also has a global class Early derived from
// Animal, two defines, two event types and the dumpdoc command. The dump writes into m_Tree's
// folder.
class DocumentationDumpTest : public testing::Test
{
protected:
    DocumentationDumpTest()
    {
        ReflectedNamespace* global = m_Scripting.GetGlobal();
        ReflectedNamespace* shapes = global->AddNamespace("shapes");
        global->AddNamespace("empty");
        ReflectedClass* shape = shapes->NewClass("Shape");
        ReflectedClass* circle = shapes->NewClass("Circle", shape);
        // The tree cases expect RequiredArguments "1" for grow's mask "tf|b", "3" for place's
        // "iii|i" and "1" for spread's "z*".
        circle->RegisterFunction("grow", "tf|b", Nothing);
        // area gets one callback and is expected to be ReadOnly "true". list and count get two,
        // and count is expected to be ReadOnly "false".
        shape->AddProperty(nullptr, "area", ARGUMENT_DOUBLE, Nothing);
        shapes->AddProperty(nullptr, "list", ARGUMENT_ARRAY, Nothing, Nothing);
        shapes->AddProperty(nullptr, "count", ARGUMENT_INTEGER, Nothing, Nothing);
        // spread is the function expected to carry Obsolete="true".
        shapes->RegisterFunction("spread", "z*", Nothing, nullptr, true);
        shapes->RegisterFunction("place", "iii|i", Nothing);
        // A class whose base lives in a namespace written later.
        ReflectedNamespace* zoo = global->AddNamespace("zoo");
        // Animal is created in zoo but Early in global. BaseWrittenLaterStaysHome expects Early
        // directly under the global namespace. Circle, by contrast, is expected nested inside
        // Shape.
        global->NewClass("Early", zoo->NewClass("Animal"));
        m_Scripting.GetDefineHandlers().Define("MINUS_ONE", -1);
        // -1 converted to a 32-bit unsigned is 4294967295. Defines.xml must print that value for
        // ALL_BITS, and -1 for MINUS_ONE.
        m_Scripting.GetDefineHandlers().Define("ALL_BITS", static_cast<unsigned>(-1));
        // OnQuiet has no comment, count -1 and is not cancellable. The expected XML gives it an
        // empty comment and no Arguments attribute. OnLoud has comment "Shouted", count 0 and is
        // cancellable, so it is expected with Arguments="0" and CanPreventDefault="true".
        m_Mgr.GetEventHandlers().CreateEventType("OnQuiet", nullptr, -1, false);
        m_Mgr.GetEventHandlers().CreateEventType("OnLoud", "Shouted", 0, true);
        // Registering the handler under "dumpdoc" is what makes Commands.xml list a dumpdoc entry.
        m_Mgr.GetCommandHandlers().AddCommandHandler(new CDumpDocumentationCommandHandler(&m_Mgr), "dumpdoc");
    }

    void Dump() { m_Mgr.GetCommandHandlers().ConsoleCommand("/dumpdoc", nullptr, true); }
    std::string Read(const char* name) { return m_Tree.Read(std::string("Documentation/") + name); }
    // A parse error fails the test, but the root is still returned, possibly null. Child accepts a
    // null parent.
    const TiXmlElement* Parse(TiXmlDocument& document, const char* name)
    {
        document.Parse(Read(name).c_str());
        EXPECT_FALSE(document.Error()) << name << ": " << document.ErrorDesc();
        return document.RootElement();
    }
    // Returns the first child with the tag whose Name equals name, or null. A null parent gives
    // null, so one failed step in a path keeps every later step null.
    static const TiXmlElement* Child(const TiXmlNode* parent, const char* tag, const char* name)
    {
        for (const TiXmlElement* child = parent ? parent->FirstChildElement(tag) : nullptr; child;
             child = child->NextSiblingElement(tag))
            if (child->Attribute("Name") && std::string(child->Attribute("Name")) == name)
                return child;
        return nullptr;
    }
    static std::string Attribute(const TiXmlElement* element, const char* name)
    {
        const char* value = element ? element->Attribute(name) : nullptr;
        return value ? value : "<none>";
    }

    // Members are built in declaration order. m_Tree and m_Scripting must exist before m_Mgr,
    // which takes pointers to both.
    CResourceTree m_Tree;
    CScripting m_Scripting{nullptr};
    CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), &m_Scripting};
};

// Each row: a path of (tag, name) steps from the global namespace, an attribute and its text.
struct TreeCase
{
    const char* name;
    // Steps start below <Namespace Name="global">, the root's child that WritesTheEntry looks up
    // first.
    std::vector<std::pair<const char*, const char*>> path;
    const char* attribute;
    const char* expected; // "<none>": the attribute is absent; "<missing>": the element is absent
};

// SubclassNotBesideBase checks that Circle appears only inside Shape. FunctionClassInReflection
// expects a reflection namespace with a Function class, which the fixture itself never creates.
const TreeCase kTreeCases[] = {
    {"SubclassInsideBase", {{"Namespace", "shapes"}, {"Class", "Shape"}, {"Class", "Circle"}}, "Name", "Circle"},
    {"SubclassNotBesideBase", {{"Namespace", "shapes"}, {"Class", "Circle"}}, "Name", "<missing>"},
    {"MethodMaskAndCount",
     {{"Namespace", "shapes"}, {"Class", "Shape"}, {"Class", "Circle"}, {"Function", "grow"}},
     "RequiredArguments",
     "1"},
    {"RepeatCount", {{"Namespace", "shapes"}, {"Function", "place"}}, "RequiredArguments", "3"},
    {"InfiniteCount", {{"Namespace", "shapes"}, {"Function", "spread"}}, "RequiredArguments", "1"},
    {"ObsoleteFunction", {{"Namespace", "shapes"}, {"Function", "spread"}}, "Obsolete", "true"},
    {"DoubleIsNumber", {{"Namespace", "shapes"}, {"Class", "Shape"}, {"Property", "area"}}, "Type", "number"},
    {"ClassPropertyReadOnly", {{"Namespace", "shapes"}, {"Class", "Shape"}, {"Property", "area"}}, "ReadOnly", "true"},
    {"ArrayHasNoType", {{"Namespace", "shapes"}, {"Property", "list"}}, "Type", "<none>"},
    {"WritableProperty", {{"Namespace", "shapes"}, {"Property", "count"}}, "ReadOnly", "false"},
    {"IntegerType", {{"Namespace", "shapes"}, {"Property", "count"}}, "Type", "int"},
    {"BaseWrittenLaterStaysHome", {{"Class", "Early"}}, "Name", "Early"},
    {"FunctionClassInReflection", {{"Namespace", "reflection"}, {"Class", "Function"}}, "Name", "Function"},
};

class DocumentationTreeTest : public DocumentationDumpTest, public testing::WithParamInterface<TreeCase>
{
};

// Walks from the global namespace along the row's path, then checks for either an absent element
// or the attribute's text.
TEST_P(DocumentationTreeTest, WritesTheEntry)
{
    Dump();
    TiXmlDocument document;
    const TiXmlElement* element = Child(Parse(document, "Documentation.xml"), "Namespace", "global");
    for (const auto& step : GetParam().path)
        element = Child(element, step.first, step.second);
    if (std::string(GetParam().expected) == "<missing>")
        EXPECT_EQ(element, nullptr);
    else
        EXPECT_EQ(Attribute(element, GetParam().attribute), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tree, DocumentationTreeTest, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

TEST_F(DocumentationDumpTest, EmptyNamespaceCarriesOnlyItsName)
{
    Dump();
    // An empty namespace must be written as a self-closing element with Name as its only
    // attribute.
    EXPECT_NE(Read("Documentation.xml").find("<Namespace Name=\"empty\" />"), std::string::npos)
        << Read("Documentation.xml");
}

TEST_F(DocumentationDumpTest, ConstantsEventsAndCommands)
{
    Dump();
    const std::string defines = Read("Defines.xml");
    EXPECT_NE(defines.find("<Define Name=\"MINUS_ONE\" Value=\"-1\" />"), std::string::npos) << defines;
    EXPECT_NE(defines.find("<Define Name=\"ALL_BITS\" Value=\"4294967295\" />"), std::string::npos) << defines;
    const std::string events = Read("EventTypes.xml");
    // Each EventType is preceded by its comment, empty for OnQuiet, and written with four spaces
    // of indent. Hash is computed with CEventType::GetKey so the test does not hard-code it.
    EXPECT_NE(events.find("<!---->\n    <EventType Name=\"OnQuiet\" Hash=\"" +
                          std::to_string(CEventType::GetKey("OnQuiet")) + "\" CanPreventDefault=\"false\" />"),
              std::string::npos)
        << events;
    EXPECT_NE(events.find("<!--Shouted-->\n    <EventType Name=\"OnLoud\" Hash=\"" +
                          std::to_string(CEventType::GetKey("OnLoud")) +
                          "\" Arguments=\"0\" CanPreventDefault=\"true\" />"),
              std::string::npos)
        << events;
    EXPECT_NE(Read("Commands.xml").find("<Command Name=\"dumpdoc\" Hash=\""), std::string::npos);
    // rfind at position 0 is a prefix check: the file must start with the declaration, the root
    // and the Mask Values comment.
    EXPECT_EQ(
        Read("Documentation.xml").rfind("<?xml version=\"1.0\" ?>\n<Documentation>\n    <!--\n        Mask Values", 0),
        0u)
        << Read("Documentation.xml");
    EXPECT_NE(m_Tree.LogText().find("Documentation dumped"), std::string::npos);
}

// A second dump must give byte-identical files. The folder must then hold exactly the four files,
// with no leftover from writing them.
TEST_F(DocumentationDumpTest, SecondRunWritesTheSameFilesAndLeavesNoTemporaryFile)
{
    Dump();
    const std::string first = Read("Documentation.xml") + Read("Defines.xml") + Read("Commands.xml");
    Dump();
    EXPECT_EQ(Read("Documentation.xml") + Read("Defines.xml") + Read("Commands.xml"), first);
    std::vector<std::string> names;
    DIR* folder = opendir((m_Tree.GetFolder() + "/Documentation").c_str());
    ASSERT_NE(folder, nullptr);
    // Entries starting with '.' are skipped, which covers "." and "..".
    for (dirent* entry; (entry = readdir(folder)) != nullptr;)
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(folder);
    // readdir returns entries in no set order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Commands.xml", "Defines.xml", "Documentation.xml", "EventTypes.xml"}));
}

TEST_F(DocumentationDumpTest, UnwritableFolderSkipsFilesAndStillReports)
{
    // Writing a file inside Defines.xml/ makes Defines.xml a folder, so that file cannot be
    // written. The dump must still write Documentation.xml, leave the blocker alone and log its
    // report.
    m_Tree.Write("Documentation/Defines.xml/blocker", "a folder where the file should go");
    Dump();
    EXPECT_NE(Read("Documentation.xml").find("Mask Values"), std::string::npos);
    EXPECT_TRUE(m_Tree.Exists("Documentation/Defines.xml/blocker"));
    EXPECT_NE(m_Tree.LogText().find("Documentation dumped"), std::string::npos);
}

} // namespace
