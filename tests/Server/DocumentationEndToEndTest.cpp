// End-to-end: "dumpdoc" typed at the console of the built server writes Defines.xml,
// EventTypes.xml, Commands.xml and Documentation.xml into "Documentation" beside the executable;
// the files parse and list what the server, a resource and a native module registered, and a
// second run writes the same files.
#include <fstream>
#include <sstream>
#include <tinyxml.h>

#include "tests/Server/ServerProcess.h"

namespace
{

class DocumentationEndToEnd : public ServerProcess
{
protected:
    // Installs the sample native module and a Lua resource that registers two events and a
    // command, then starts the server. The resource's print is awaited, so everything is
    // registered before the first dump.
    void SetUp() override
    {
        ServerProcess::SetUp();
        const std::string Resource = m_Folder + "/resources/documented";
        std::system(("mkdir -p '" + Resource + "' '" + m_Folder + "/modules'").c_str());
        std::system(("cp " BRINDLE_BINARY_DIR "/Server/modules/sample.so '" + m_Folder + "/modules/'").c_str());
        std::ofstream(Resource + "/meta.xml")
            << "<meta><script src=\"main.lua\" type=\"server\" language=\"lua\"/></meta>";
        std::ofstream(Resource + "/main.lua") << R"(
            addEvent("OnDocumentedThing")
            addEvent("OnCountedThing", 0)
            addCommandHandler("documentedcmd", function() end)
            print("documented resource ready")
        )";
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                    "</port><httpserver>false</httpserver><game>gta:vc</game>"
                    "<modules><module src=\"modules/sample\"/></modules>"
                    "<resources><resource src=\"documented\"/></resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("documented resource ready", 10s)) << Console();
    }

    // Dumps and waits until the server says it is done; the files are then complete.
    void Dump(int Run)
    {
        // The console text keeps growing, so every "Documentation dumped" line so far is counted.
        // Run is the number of dumps expected: 1 after the first, 2 after the second. If they do
        // not all appear within 10 seconds, the test fails.
        Type("dumpdoc");
        for (auto End = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < End;)
        {
            const std::string Text = Console();
            size_t Count = 0;
            for (size_t At = Text.find("Documentation dumped"); At != std::string::npos;
                 At = Text.find("Documentation dumped", At + 1))
                ++Count;
            if (Count >= static_cast<size_t>(Run))
                return;
            std::this_thread::sleep_for(20ms);
        }
        FAIL() << Console();
    }

    std::string ReadDoc(const char* Name) { return ReadFile(m_Folder + "/Documentation/" + Name); }

    // The first element named Tag under Parent (any depth) whose Name attribute is Name, or null.
    static const TiXmlElement* Find(const TiXmlNode* Parent, const char* Tag, const char* Name)
    {
        for (const TiXmlElement* Child = Parent->FirstChildElement(); Child; Child = Child->NextSiblingElement())
        {
            const char* ChildName = Child->Attribute("Name");
            if (Child->ValueStr() == Tag && ChildName && std::string(ChildName) == Name)
                return Child;
            if (const TiXmlElement* Deeper = Find(Child, Tag, Name))
                return Deeper;
        }
        return nullptr;
    }
    // Looks only at direct children with the given tag, which lets the test check where an element
    // sits in the tree.
    static const TiXmlElement* FindChild(const TiXmlNode* Parent, const char* Tag, const char* Name)
    {
        for (const TiXmlElement* Child = Parent->FirstChildElement(Tag); Child; Child = Child->NextSiblingElement(Tag))
            if (Child->Attribute("Name") && std::string(Child->Attribute("Name")) == Name)
                return Child;
        return nullptr;
    }
    static std::string AttributeOf(const TiXmlElement* Element, const char* Attribute)
    {
        const char* Value = Element ? Element->Attribute(Attribute) : nullptr;
        return Value ? Value : "<none>";
    }
};

struct ExpectedEntry
{
    const char* file;
    const char* tag;
    const char* name;
    const char* attribute;
    const char* value; // "<none>" when the attribute must be absent
};

// A null value only requires the attribute to exist: the dumpdoc command must carry some Hash.
const ExpectedEntry kExpectedEntries[] = {
    {"Commands.xml", "Command", "dumpdoc", "Hash", nullptr},
    {"Commands.xml", "Command", "documentedcmd", "Name", "documentedcmd"},
    {"Commands.xml", "Command", "start", "Name", "start"},
    {"EventTypes.xml", "EventType", "OnResourceStart", "Arguments", "1"},
    {"EventTypes.xml", "EventType", "OnPlayerChat", "CanPreventDefault", "true"},
    {"EventTypes.xml", "EventType", "OnDocumentedThing", "Arguments", "<none>"},
    {"EventTypes.xml", "EventType", "OnCountedThing", "Arguments", "0"},
    {"Documentation.xml", "Function", "addCommandHandler", "Mask", "sc|b"},
    {"Documentation.xml", "Function", "addCommandHandler", "RequiredArguments", "2"},
    {"Documentation.xml", "Function", "add", "Mask", "ii"},
    {"Documentation.xml", "Property", "greeting", "ReadOnly", "true"},
    {"Documentation.xml", "Property", "greeting", "Type", "string"},
    {"Documentation.xml", "Property", "value", "ReadOnly", "false"},
    {"Documentation.xml", "Class", "Counter", "Name", "Counter"},
    {"Documentation.xml", "Function", "increment", "RequiredArguments", "0"},
    {"Documentation.xml", "Namespace", "reflection", "Name", "reflection"},
};

TEST_F(DocumentationEndToEnd, WritesTheFourFilesAndRewritesThemTheSame)
{
    Dump(1);
    std::map<std::string, std::string> First;
    // Each file must parse and begin with the XML declaration; rfind at position 0 tests only the
    // prefix.
    for (const char* Name : {"Defines.xml", "EventTypes.xml", "Commands.xml", "Documentation.xml"})
    {
        First[Name] = ReadDoc(Name);
        TiXmlDocument Document;
        Document.Parse(First[Name].c_str());
        EXPECT_FALSE(Document.Error()) << Name << ": " << Document.ErrorDesc();
        EXPECT_EQ(First[Name].rfind("<?xml version=\"1.0\" ?>", 0), 0u) << Name;
    }
    for (const ExpectedEntry& Entry : kExpectedEntries)
    {
        TiXmlDocument Document;
        Document.Parse(First[Entry.file].c_str());
        const TiXmlElement* Element = Find(&Document, Entry.tag, Entry.name);
        ASSERT_NE(Element, nullptr) << Entry.file << " has no " << Entry.tag << " " << Entry.name;
        if (Entry.value)
            EXPECT_EQ(AttributeOf(Element, Entry.attribute), Entry.value) << Entry.name << "." << Entry.attribute;
        else
            EXPECT_NE(AttributeOf(Element, Entry.attribute), "<none>") << Entry.name << "." << Entry.attribute;
    }

    // A subclass sits inside its base class only; the module's class in the module's namespace.
    TiXmlDocument Tree;
    Tree.Parse(First["Documentation.xml"].c_str());
    // The root's first Namespace must be the global one, and the class checks below look only at
    // its direct children.
    const TiXmlElement* Global = Tree.RootElement()->FirstChildElement("Namespace");
    ASSERT_NE(Global, nullptr);
    EXPECT_EQ(AttributeOf(Global, "Name"), "global");
    const TiXmlElement* Event = FindChild(Global, "Class", "Event");
    ASSERT_NE(Event, nullptr);
    EXPECT_NE(FindChild(Event, "Class", "CancellableEvent"), nullptr);
    EXPECT_EQ(FindChild(Global, "Class", "CancellableEvent"), nullptr);
    const TiXmlElement* Sample = FindChild(Global, "Namespace", "sample");
    ASSERT_NE(Sample, nullptr);
    EXPECT_NE(FindChild(Sample, "Class", "Counter"), nullptr);
    EXPECT_NE(First["Documentation.xml"].find("Mask Values"), std::string::npos);
    EXPECT_NE(First["EventTypes.xml"].find("<!---->"), std::string::npos); // an event without description

    // The second dump must reproduce every file byte for byte.
    Dump(2);
    for (const auto& Entry : First)
        EXPECT_EQ(ReadDoc(Entry.first.c_str()), Entry.second) << Entry.first;
    // Read from disk again after the second dump, and it must still list constants.
    const std::string Listing = ReadFile(m_Folder + "/Documentation/Defines.xml");
    EXPECT_NE(Listing.find("<Define Name="), std::string::npos) << "the game's constants are listed";
}

} // namespace
