// What clients get of a resource: the record of its client scripts and files, and the published
// copies the HTTP server hands out while the resource manager may be replacing them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Engine/UnlimitedStream.h"
#include "Scripting/ResourceMgr.h"
#include "tests/Scripting/ResourceTree.h"

using namespace Tarnwell3D;

namespace
{
// SHA-256 of "abc" as 64 upper-case hexadecimal digits.
const std::string kAbcName = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

class ClientFilesTest : public testing::Test
{
protected:
    // Rescans the resource folders before the lookup, so files written to the tree since the last
    // call are picked up.
    CResource* Load(const char* pszName)
    {
        m_Mgr.RefreshResources(false);
        return m_Mgr.FindResourceByName(pszName);
    }

    // Writes the client record into a growable in-memory stream and returns its bytes as a string,
    // so EXPECT_EQ can compare it with the hand-built bytes.
    static std::string Record(CResource* pResource)
    {
        Strong<CUnlimitedStream> pStream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
        pResource->WriteClientInfo(pStream.Get());
        return std::string(reinterpret_cast<const char*>(pStream->GetData()), pStream->GetLength());
    }

    CResourceTree m_Tree;
    CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), nullptr};
};

struct RecordCase
{
    const char* name;
    const char* meta;
    std::string expected; // written out by hand from the record's layout
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds the bytes from integers rather than from a string literal, so zero bytes stay inside the
// result instead of ending it.
std::string Bytes(std::initializer_list<int> Values)
{
    std::string Text;
    for (int Value : Values)
        Text.push_back(static_cast<char>(Value));
    return Text;
}

// Each entry's content is exactly what the test writes ("mp", "js", "lu"). c.nut is written empty,
// so no content follows its zero bytes. In the last case, 13 is the length of "picture bytes", and
// the 64 before kAbcName matches its 64 digits.
const RecordCase kRecordCases[] = {
    {"NothingForClients", R"(<meta><script src="s.lua" type="server" language="lua"/></meta>)",
     Bytes({3, 'h', 'u', 'd', 0, 0, 0, 0, 0, 0, 0, 0})},
    // Maps are read before scripts, each kind in meta.xml order.
    {"MapsThenScriptsWithTheirKinds",
     R"(<meta><script src="c.js" type="client" language="javascript"/><map src="m.map" type="client"/>
        <script src="c.lua" type="client" language="LUA"/><script src="c.nut" type="client" language="ruby"/></meta>)",
     Bytes({3, 'h', 'u', 'd', 4,   0,   0,   0,                      //
            4, 5,   'm', '.', 'm', 'a', 'p', 2, 0, 0, 0,   'm', 'p', //
            3, 4,   'c', '.', 'j', 's', 2,   0, 0, 0, 'j', 's',      //
            1, 5,   'c', '.', 'l', 'u', 'a', 2, 0, 0, 0,   'l', 'u', //
            0, 5,   'c', '.', 'n', 'u', 't', 0, 0, 0, 0,             //
            0, 0,   0,   0})},
    {"FileWithNameSizeAndCrc", R"(<meta><file src="ABC" type="client"/></meta>)",
     Bytes({3, 'h', 'u', 'd', 0, 0, 0, 0, 1, 0, 0, 0, 3, 'A', 'B', 'C', 64}) + kAbcName +
         Bytes({13, 0, 0, 0, 0x94, 0x7B, 0x37, 0xCB})},
};

class ClientInfoRecordTest : public ClientFilesTest, public testing::WithParamInterface<RecordCase>
{
};

TEST_P(ClientInfoRecordTest, MatchesTheLayout)
{
    // Every file is written for every case. Only the case's meta.xml decides what enters the
    // record, so files it leaves out, or names as server files, must not appear.
    m_Tree.Write("resources/hud/meta.xml", GetParam().meta);
    m_Tree.Write("resources/hud/s.lua", "server only");
    m_Tree.Write("resources/hud/c.js", "js");
    m_Tree.Write("resources/hud/m.map", "mp");
    m_Tree.Write("resources/hud/c.lua", "lu");
    m_Tree.Write("resources/hud/c.nut", "");
    m_Tree.Write("resources/hud/ABC", "picture bytes");
    CResource* pHud = Load("hud");
    ASSERT_NE(pHud, nullptr) << m_Tree.LogText();
    EXPECT_EQ(Record(pHud), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ClientFiles, ClientInfoRecordTest, testing::ValuesIn(kRecordCases),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST_F(ClientFilesTest, RepublishingReplacesTheCopyWhole)
{
    m_Tree.Write("resources/hud/meta.xml", R"(<meta><file src="ABC" type="client"/></meta>)");
    m_Tree.Write("resources/hud/ABC", "first version");
    ASSERT_NE(Load("hud"), nullptr);
    // Both refreshes publish ABC under the same name, kAbcName, so the second refresh writes to
    // the path that Download has open.
    const std::string Published = "htdocs/resources/hud/" + kAbcName;
    // A download in progress holds the old copy open while the next refresh publishes.
    std::ifstream Download(m_Tree.GetFolder() + "/" + Published, std::ios::binary);
    m_Tree.Write("resources/hud/ABC", "second, longer version");
    ASSERT_NE(Load("hud"), nullptr);

    // Download still reads the first version after the second refresh, so publishing must replace
    // the file as a whole, not rewrite it in place, and must leave no ".part" file behind.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Download), std::istreambuf_iterator<char>()), "first version");
    EXPECT_EQ(m_Tree.Read(Published), "second, longer version");
    EXPECT_FALSE(m_Tree.Exists(Published + ".part"));
}

TEST_F(ClientFilesTest, AFileThatCannotBePublishedIsLoggedAndTheResourceLoads)
{
    m_Tree.Write("resources/hud/meta.xml", R"(<meta><file src="ABC" type="client"/></meta>)");
    m_Tree.Write("resources/hud/ABC", "picture bytes");
    // A plain file sits where the resource's publish folder belongs, so publishing ABC fails. The
    // resource must still load and the failure must be logged.
    m_Tree.Write("htdocs/resources/hud", "a file where the folder should be");
    EXPECT_NE(Load("hud"), nullptr);
    EXPECT_NE(m_Tree.LogText().find("Unable to publish file ABC of resource hud to clients"), std::string::npos);
}
} // namespace
