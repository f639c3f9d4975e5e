// The io library as scripts see it: the file class, the std streams, loadfile/dofile and
// writeclosuretofile, with files in the build folder.
#include "StdTestVM.h"

#include "Squirrel/sqstdblob.h"
#include "Squirrel/sqstdio.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
// Fixture that gives each test its own VM and tracks the files it creates. Each path is deleted
// before use, so files left by earlier runs cannot affect results, and deleted again in TearDown.
class StdIoTest : public testing::Test
{
protected:
    // A path in the build folder, removed after the test.
    std::string MakePath(const char* name)
    {
        m_Paths.push_back(std::string(BRINDLE_BINARY_DIR) + "/std_io_" + name);
        std::remove(m_Paths.back().c_str());
        return m_Paths.back();
    }
    void TearDown() override
    {
        for (const std::string& path : m_Paths)
            std::remove(path.c_str());
    }

    CStdTestVM m_VM;
    std::vector<std::string> m_Paths;
};

// 14 bytes is a 4-byte integer, plus an 8-byte double, plus 2 blob bytes. readblob(10) returns
// only the 2 bytes that remain, r[1] is 0x42 (66), and the stream then sits at its end, position
// 14.
TEST_F(StdIoTest, WriteThenReadNumbersAndBlobs)
{
    const std::string path = MakePath("numbers.bin");
    ASSERT_TRUE(m_VM.Run(R"(
        local f = file(")" +
                         path + R"(", "wb");
        f.writen(1234, 'i'); f.writen(2.5, 'd');
        local b = blob(); b.writen(0x41, 'b'); b.writen(0x42, 'b'); f.writeblob(b);
        f.close();
        local g = file(")" +
                         path + R"(", "rb");
        print(g.len() + " " + g.readn('i') + " " + format("%.1f", g.readn('d')) + " ");
        local r = g.readblob(10);
        print(r.len() + " " + r[1] + " " + (g.eos() == null ? "more" : "end") + " " + g.tell());
        g.close();
    )")) << m_VM.GetError();
    EXPECT_EQ(m_VM.GetOutput(), "14 1234 2.5 2 66 end 14");
}

TEST_F(StdIoTest, DoFileAndLoadFile)
{
    const std::string path = MakePath("script.nut");
    // The file starts with a UTF-8 byte-order mark. Both dofile and calling the closure that
    // loadfile returns must give 42, so the mark is skipped.
    std::ofstream(path) << "\xEF\xBB\xBF"
                        << "return 40 + 2;\n"; // with a UTF-8 byte-order mark
    ASSERT_TRUE(m_VM.Run("print(dofile(\"" + path + "\") + \" \" + loadfile(\"" + path + "\")());")) << m_VM.GetError();
    EXPECT_EQ(m_VM.GetOutput(), "42 42");
}

TEST_F(StdIoTest, DoFileRunsWithCallersThis)
{
    const std::string path = MakePath("this.nut");
    std::ofstream(path) << "return this.marker;\n";
    // dofile is called from root-level code, so the loaded script's this is the root table, where
    // the global marker lives.
    ASSERT_TRUE(m_VM.Run("marker <- \"root\"; print(dofile(\"" + path + "\"));")) << m_VM.GetError();
    EXPECT_EQ(m_VM.GetOutput(), "root");
}

// Covers three failures: a compile error, a file opening with the UTF-16 byte-order mark, and a
// file that does not exist.
TEST_F(StdIoTest, BadScriptFilesRaiseErrors)
{
    const std::string broken = MakePath("broken.nut");
    std::ofstream(broken) << "local = ;\n";
    EXPECT_FALSE(m_VM.Run("dofile(\"" + broken + "\");"));
    const std::string utf16 = MakePath("utf16.nut");
    std::ofstream(utf16) << "\xFF\xFEr\0";
    EXPECT_FALSE(m_VM.Run("loadfile(\"" + utf16 + "\");"));
    EXPECT_NE(m_VM.GetError().find("UTF-16"), std::string::npos) << m_VM.GetError();
    EXPECT_FALSE(m_VM.Run("loadfile(\"" + MakePath("missing.nut") + "\");"));
    EXPECT_NE(m_VM.GetError().find("cannot open"), std::string::npos) << m_VM.GetError();
}

TEST_F(StdIoTest, FailedClosureWriteLeavesNoFile)
{
    const std::string path = MakePath("closure.cnut");
    // The write must fail here, and the failure must leave no file at the path.
    EXPECT_FALSE(m_VM.Run("writeclosuretofile(\"" + path + "\", function() { return 1; });"));
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(StdIoTest, FileErrors)
{
    // Each case runs in the shared fixture VM, and after each failed Run, GetError holds that
    // run's message. The modes "rw" and "w+x" are rejected, and cloning a file or writing after
    // close fails.
    const struct
    {
        const char* name;
        std::string script;
        const char* error;
    } cases[] = {
        {"BadMode", "file(\"" + MakePath("mode.txt") + "\", \"rw\");", "cannot open file"},
        {"ModeWithGarbage", "file(\"" + MakePath("mode2.txt") + "\", \"w+x\");", "cannot open file"},
        {"Missing", "file(\"/nonexistent-brindle-dir/x\", \"r\");", "cannot open file"},
        {"UseAfterClose", "local f = file(\"" + MakePath("closed.txt") + "\", \"w\"); f.close(); f.writen(1, 'b');",
         "invalid stream"},
        {"Clone", "local f = file(\"" + MakePath("clone.txt") + "\", \"w\"); local g = clone f;", "cannot be cloned"},
        {"ReadPastEnd", "local f = file(\"" + MakePath("empty.txt") + "\", \"w+\"); f.readn('i');", "io error"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(m_VM.Run(c.script)) << c.name;
        EXPECT_NE(m_VM.GetError().find(c.error), std::string::npos) << c.name << ": " << m_VM.GetError();
    }
}

TEST_F(StdIoTest, StdStreamsAreFiles)
{
    // Each of the three standard stream globals must be a file instance.
    ASSERT_TRUE(m_VM.Run(R"(print(typeof stdout + " " + typeof stderr + " " + typeof stdin))")) << m_VM.GetError();
    EXPECT_EQ(m_VM.GetOutput(), "file file file");
    HSQUIRRELVM v = m_VM.GetVM();
    sq_pushroottable(v);
    sq_pushstring(v, "stderr", -1);
    // sq_get replaces the key with its value, so the stderr object is at -1.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQFILE handle = nullptr;
    // sqstd_getfile on the stderr global yields the C runtime's own stderr handle.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getfile(v, -1, &handle)));
    EXPECT_EQ(handle, stderr);
    sq_settop(v, 0);
}
} // namespace

// The standard streams alone, as an embedder without file access registers them: whatever a
// script does with them, no file is opened.
struct StdStreamCase
{
    const char* name;
    const char* script;
    const char* error; // empty: the script must run
};

// Only the blob library and the standard streams are registered, so the file class and dofile do
// not exist. Constructing or cloning a stream must fail with the listed text.
const StdStreamCase kStdStreamCases[] = {
    {"ConstructingThroughTheClassFails", "stdout.getclass()(\"std_io_forbidden\", \"w\");",
     "a standard stream cannot be constructed"},
    {"CallingTheConstructorDirectlyFails", "stdin.constructor(\"std_io_forbidden\", \"r\");",
     "a standard stream cannot be constructed"},
    {"CloningFails", "local copy = clone stderr;", "a standard stream cannot be cloned"},
    {"NoFileClass", "local f = file;", "the index 'file' does not exist"},
    {"NoLoaders", "dofile(\"x\");", "the index 'dofile' does not exist"},
    {"StreamsStillWork", "stdout.flush(); if (typeof stdout != \"file\") throw \"typeof\";", ""},
};

class StdStreamsOnlyTest : public testing::TestWithParam<StdStreamCase>
{
};

TEST_P(StdStreamsOnlyTest, OpenNoFile)
{
    // A bare VM is used instead of CStdTestVM so that the root table holds only what is registered
    // below.
    HSQUIRRELVM v = sq_open(1024);
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_bloblib(v)));
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_stdstreams(v)));
    // Both registrations run with the root table on top, which is popped afterwards.
    sq_pop(v, 1);
    const std::string script = GetParam().script;
    // SQFalse means a compile error is not reported to any handler.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, script.data(), SQInteger(script.size()), "streams", SQFalse)));
    sq_pushroottable(v);
    const bool ran = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse));
    std::string error;
    if (!ran)
    {
        const SQChar* text = "";
        sq_getlasterror(v);
        sq_getstring(v, -1, &text);
        error = text;
    }
    sq_close(v);
    // error stays empty only when the call succeeded, which matches the rows whose expected error
    // is empty.
    EXPECT_EQ(error, GetParam().error);
    // The forbidden constructions name "std_io_forbidden" relative to the working directory, and
    // no such file may exist after the run.
    std::FILE* forbidden = std::fopen("std_io_forbidden", "r");
    EXPECT_EQ(forbidden, nullptr);
    if (forbidden)
        std::fclose(forbidden);
}

// The lambda uses each row's name as the test name.
INSTANTIATE_TEST_SUITE_P(Io, StdStreamsOnlyTest, testing::ValuesIn(kStdStreamCases),
                         [](const testing::TestParamInfo<StdStreamCase>& info) { return info.param.name; });
