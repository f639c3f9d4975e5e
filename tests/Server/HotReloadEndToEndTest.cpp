// End-to-end: the built server with <resourcewatch> on. Saving a Lua, a JavaScript and a Squirrel
// resource file restarts that resource with the new code; a syntax error leaves it stopped with the
// engine's message and the next good save brings it back; a changed meta.xml is reread; a new
// resource folder is found without "refresh". The time from a save to the new code's first line is
// printed for the record (a shared machine makes it no assertion).
#include <sys/stat.h>

#include "tests/Server/ServerProcess.h"

namespace
{

struct Language
{
    const char* name;
    const char* language;
    const char* file;
    const char* printer; // a statement printing %s, with %s in the format
    const char* broken;
};

const Language kLanguages[] = {
    {"lua", "lua", "main.lua", "print(\"%s\")", "print(\"oops\" +"},
    {"javascript", "javascript", "main.js", "console.log(\"%s\");", "console.log(\"oops\" +;"},
    {"squirrel", "squirrel", "main.nut", "print(\"%s\");", "print(\"oops\" +;"},
};

std::string Print(const Language& Lang, const std::string& Text)
{
    char szLine[256];
    snprintf(szLine, sizeof(szLine), Lang.printer, Text.c_str());
    return szLine;
}

class HotReloadEndToEnd : public ServerProcess, public testing::WithParamInterface<Language>
{
protected:
    void WriteResource(const std::string& Name, const Language& Lang, const std::string& Code)
    {
        WriteFile("resources/" + Name + "/meta.xml", std::string("<meta><script src=\"") + Lang.file +
                                                         "\" type=\"server\" language=\"" + Lang.language +
                                                         "\"/></meta>");
        WriteFile("resources/" + Name + "/" + Lang.file, Code);
    }
    // Replaces the file the way an editor saves it: write a new file and rename it over the old.
    void Save(const std::string& Path, const std::string& Code)
    {
        WriteFile(Path + ".tmp", Code);
        ASSERT_EQ(rename((m_Folder + "/" + Path + ".tmp").c_str(), (m_Folder + "/" + Path).c_str()), 0);
    }
    void StartWatching(const std::string& Resource)
    {
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                    "</port><httpserver>false</httpserver><resourcewatch>true</resourcewatch>"
                    "<resources><resource src=\"" +
                    Resource + "\"/></resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Resource watch: watching", 10s)) << Console();
    }
};

TEST_P(HotReloadEndToEnd, SaveRestartsWithTheNewCode)
{
    const Language& Lang = GetParam();
    WriteResource("live", Lang, Print(Lang, "version one"));
    StartWatching("live");
    ASSERT_TRUE(WaitForConsole("version one", 10s)) << Console();

    const auto Saved = std::chrono::steady_clock::now();
    Save(std::string("resources/live/") + Lang.file, Print(Lang, "version two"));
    ASSERT_TRUE(WaitForConsole("version two", 10s)) << Console();
    const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Saved);
    RecordProperty("reload_ms", static_cast<int>(Took.count()));
    printf("%s: save to new code running in %lld ms\n", Lang.name, static_cast<long long>(Took.count()));
    EXPECT_NE(Console().find(std::string("Resource watch: ") + Lang.file + " changed in live"), std::string::npos)
        << Console();
    EXPECT_NE(Console().find("Resource watch: reloaded live"), std::string::npos) << Console();
}

TEST_P(HotReloadEndToEnd, SyntaxErrorStopsUntilTheNextGoodSave)
{
    const Language& Lang = GetParam();
    WriteResource("live", Lang, Print(Lang, "good start"));
    StartWatching("live");
    ASSERT_TRUE(WaitForConsole("good start", 10s)) << Console();

    Save(std::string("resources/live/") + Lang.file, Lang.broken);
    ASSERT_TRUE(WaitForConsole("live failed to reload and stays stopped", 10s)) << Console();
    EXPECT_NE(Console().find("START: Resource live failed to load!"), std::string::npos) << Console();
    Type("status"); // the server goes on
    ASSERT_TRUE(WaitForConsole("players: 0/", 10s)) << Console();

    Save(std::string("resources/live/") + Lang.file, Print(Lang, "fixed again"));
    EXPECT_TRUE(WaitForConsole("fixed again", 10s)) << Console();
}

INSTANTIATE_TEST_SUITE_P(Languages, HotReloadEndToEnd, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

class HotReloadFolders : public ServerProcess
{
};

TEST_F(HotReloadFolders, MetaChangeAndNewFolder)
{
    WriteFile("resources/first/meta.xml", "<meta><script src=\"a.lua\" type=\"server\" language=\"lua\"/></meta>");
    WriteFile("resources/first/a.lua", "print('running a')");
    WriteFile("resources/first/b.lua", "print('running b')");
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                "</port><httpserver>false</httpserver><resourcewatch>true</resourcewatch>"
                "<resources><resource src=\"first\"/></resources>");
    StartWithConsole({});
    ASSERT_TRUE(WaitForConsole("running a", 10s)) << Console();

    WriteFile("resources/first/meta.xml", "<meta><script src=\"b.lua\" type=\"server\" language=\"lua\"/></meta>");
    ASSERT_TRUE(WaitForConsole("running b", 10s)) << "meta.xml is reread as refresh does\n" << Console();
    EXPECT_NE(Console().find("meta.xml changed in first"), std::string::npos) << Console();

    // A finished resource folder arrives whole, as a copy into place would bring it.
    WriteFile("staging/second/meta.xml", "<meta><script src=\"s.lua\" type=\"server\" language=\"lua\"/></meta>");
    WriteFile("staging/second/s.lua", "print('second runs')");
    ASSERT_EQ(mkdir((m_Folder + "/resources/[group]").c_str(), 0755), 0);
    ASSERT_EQ(rename((m_Folder + "/staging/second").c_str(), (m_Folder + "/resources/[group]/second").c_str()), 0);
    ASSERT_TRUE(WaitForConsole("Found new resource second", 10s)) << Console();
    Type("start second");
    EXPECT_TRUE(WaitForConsole("second runs", 10s)) << Console();
}

} // namespace
