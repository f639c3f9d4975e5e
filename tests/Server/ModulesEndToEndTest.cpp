// End-to-end: the built server loading native modules listed in server.xml: the sample module's
// function, property and class used from a Lua, a JavaScript and a Squirrel resource, and modules
// that are missing, not shared objects, without entry point, failing, throwing, conflicting or
// outside the modules folder, each reported while start-up goes on.
#include <fstream>

#include "tests/Server/ServerProcess.h"

namespace
{

class ModulesEndToEnd : public ServerProcess
{
protected:
    // Creates the parent folders through the shell before writing, so nested resource paths work;
    // the folder path is single-quoted for the shell.
    void WriteFile(const std::string& Path, const std::string& Content)
    {
        const std::string Full = m_Folder + "/" + Path;
        std::system(("mkdir -p '" + Full.substr(0, Full.rfind('/')) + "'").c_str());
        std::ofstream(Full, std::ios::binary) << Content;
    }
    // A resource with one server script: meta.xml names the file and its language, then the script
    // itself is written.
    void WriteResource(const std::string& Name, const std::string& Language, const std::string& File,
                       const std::string& Script)
    {
        WriteFile("resources/" + Name + "/meta.xml",
                  "<meta><script src=\"" + File + "\" type=\"server\" language=\"" + Language + "\"/></meta>");
        WriteFile("resources/" + Name + "/" + File, Script);
    }
    // Copies a built module from the build tree into modules/ with a .so suffix, which config
    // entries leave out, as in modules/sample.
    void CopyModule(const std::string& Built, const std::string& Name)
    {
        const std::string Copy = "mkdir -p " + m_Folder + "/modules && cp " BRINDLE_BINARY_DIR "/" + Built + " " +
                                 m_Folder + "/modules/" + Name + ".so";
        ASSERT_EQ(std::system(Copy.c_str()), 0);
    }
    // Lists the given module and resource elements with the HTTP server off, then waits until the
    // game port is listening.
    void StartWith(const std::string& Modules, const std::string& Resources)
    {
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                    "</port><httpserver>false</httpserver><modules>" + Modules + "</modules><resources>" + Resources +
                    "</resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }
};

// Expected numbers: Lua's Counter(5) goes to 6, then to 10, and is set to 20. JavaScript's
// Counter() is incremented twice to 2, and add(40, 2) gives 42. Squirrel's Counter(1) returns 10
// from increment(9), which is doubled to 20, and add(-1, -2) gives -3.
TEST_F(ModulesEndToEnd, SampleModuleWorksFromEveryLanguage)
{
    CopyModule("Server/modules/sample.so", "sample");
    WriteResource("modlua", "lua", "main.lua", R"(
        local counter = sample.Counter(5)
        assert(counter:increment() == 6 and counter:increment(4) == 10)
        counter.value = 20
        assert(counter.value == 20)
        local ok, message = pcall(sample.add, 1, "x")
        assert(not ok and tostring(message):find("Expected integer for argument 2"), tostring(message))
        print("lua module " .. sample.add(2, 3) .. " " .. sample.greeting .. " " .. counter.value)
    )");
    WriteResource("modjs", "javascript", "main.js", R"(
        const counter = new sample.Counter();
        counter.increment(); counter.increment();
        try { sample.greeting = "changed"; } catch (e) {} // read-only: the value stays
        console.log("js module " + sample.add(40, 2) + " " + sample.greeting + " " + counter.value);
    )");
    WriteResource("modsq", "squirrel", "main.nut", R"(
        local counter = sample.Counter(1);
        counter.value = counter.increment(9) * 2;
        print("squirrel module " + sample.add(-1, -2) + " " + sample.greeting + " " + counter.value);
    )");
    StartWith("<module src=\"modules/sample\"/>",
              "<resource src=\"modlua\"/><resource src=\"modjs\"/><resource src=\"modsq\"/>");
    // Waits for the squirrel line, then searches the whole console text for every expected line.
    ASSERT_TRUE(WaitForConsole("squirrel module", 10s)) << Console();
    const std::string Text = Console();
    for (const char* Expected : {"sample module registered", "Loaded module modules/sample",
                                 "1/1 Modules loaded, 0 failed", "lua module 5 hello from a module 20",
                                 "js module 42 hello from a module 2", "squirrel module -3 hello from a module 20"})
        EXPECT_NE(Text.find(Expected), std::string::npos) << Expected << "\n" << Text;
}

TEST_F(ModulesEndToEnd, BadModulesAreReportedAndStartUpGoesOn)
{
    // Four faulty builds, each matching one of the faulty1 to faulty4 messages below.
    for (int Fault = 1; Fault <= 4; ++Fault)
        CopyModule("tests/Server/modules/faulty" + std::to_string(Fault) + ".so", "faulty" + std::to_string(Fault));
    CopyModule("Server/modules/sample.so", "sample");
    // A .so file whose content is text, so loading it must fail.
    WriteFile("modules/notelf.so", "this is not a shared object\n");
    // An empty outside.so beside the modules folder, so the outside entries are refused for their
    // paths and not for a missing file.
    WriteFile("outside.so", "");
    WriteResource("probe", "lua", "main.lua", R"(
        assert(faulty == nil, "a failed module's namespace was published")
        print("probe sees sample " .. sample.add(1, 1))
    )");
    // Eleven module entries, one of them without src; only sample loads, hence "1/11 Modules
    // loaded, 10 failed".
    StartWith("<module src=\"modules/missing\"/><module src=\"modules/notelf\"/>"
              "<module src=\"modules/faulty1\"/><module src=\"modules/faulty2\"/>"
              "<module src=\"modules/faulty3\"/><module src=\"modules/faulty4\"/>"
              "<module src=\"modules/../outside\"/><module src=\"outside\"/><module src=\"/tmp/outside\"/>"
              "<module/><module src=\"modules/sample\"/>",
              "<resource src=\"probe\"/>");
    // The probe's line shows that resources still start and sample still works after every
    // failure.
    ASSERT_TRUE(WaitForConsole("probe sees sample 2", 10s)) << Console();
    const std::string Text = Console();
    for (const char* Expected : {
             "Module missing failed to load!",
             "Module notelf failed to load!",
             "Module faulty1 failed to register: no licence for this server",
             "Module faulty2 failed to register: it threw: registration blew up",
             "Module faulty3: faulty.leak is registered twice",
             "Module faulty3 failed to register: it registered an entry twice",
             "'RegisterModule' undefined in module faulty4!",
             "Module outside refused: \"..\" is not allowed in a module path",
             "Module outside refused: modules are loaded only from",
             "Error loading module: attribute src not defined!",
             "Error loading module modules/faulty1!",
             "1/11 Modules loaded, 10 failed",
         })
        EXPECT_NE(Text.find(Expected), std::string::npos) << Expected << "\n" << Text;
}

} // namespace
