// The <database> elements of server.xml: what a good one gives, and each bad one skipped with a
// clear log line while the others are kept. The password never reaches the log.
#include <gtest/gtest.h>

#include <memory>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Scripting/Databases.h"
#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{

// Wraps the given elements in a <server> root and parses them from memory under the name
// server.xml. Returns what ReadDatabaseSettings keeps.
std::vector<tDatabaseSettings> Read(const std::string& Xml)
{
    const std::string Text = "<server>" + Xml + "</server>";
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Text.data(), Text.size()));
    std::unique_ptr<CElementChunk> pRoot(CElementChunk::Load(pStream.Get(), "server.xml"));
    return ReadDatabaseSettings(pRoot.get());
}

TEST(DatabaseSettings, ReadsSqliteAndMariaDbConnections)
{
    CLogCapture Log;
    // Three connections. The sqlite one has only a path. The "MariaDB" one, with mixed-case type,
    // has no host or port, so defaults are expected. The "mysql" one gives both a host and a port.
    const std::vector<tDatabaseSettings> Connections =
        Read("<database name=\"accounts\" type=\"sqlite\" path=\"databases/accounts.db\" />"
             "<database name=\"game\" type=\"MariaDB\" user=\"game\" password=\"hunter2\" database=\"world\" />"
             "<database name=\"old\" type=\"mysql\" host=\"db.local\" port=\"3307\" />");
    ASSERT_EQ(Connections.size(), 3u) << Log.Text();
    EXPECT_EQ(Connections[0].m_Path, "databases/accounts.db");
    // Host and port were not given for "game", so these are the values used when the attributes
    // are absent.
    EXPECT_EQ(Connections[1].m_Host, "127.0.0.1");
    EXPECT_EQ(Connections[1].m_Port, 3306);
    EXPECT_EQ(Connections[1].m_User, "game");
    EXPECT_EQ(Connections[1].m_Password, "hunter2");
    EXPECT_EQ(Connections[1].m_Database, "world");
    EXPECT_EQ(Connections[2].m_Host, "db.local");
    EXPECT_EQ(Connections[2].m_Port, 3307);
    // The password is stored in the settings, but no log line may contain it.
    EXPECT_EQ(Log.Text().find("hunter2"), std::string::npos) << Log.Text();
}

// One bad-input row: the test name, XML appended after a valid element, and a substring the log
// must contain.
struct Case
{
    const char* name;
    const char* xml;
    const char* message;
};

// NoType expects an empty type in the message. PortOutOfRange carries a password so the test can
// check that even a rejected element keeps it out of the log. NameTwice adds two elements: the
// second one is the duplicate.
const Case kBadCases[] = {
    {"NoName", "<database type=\"sqlite\" path=\"a.db\" />", "Database in config without name attribute!"},
    {"NameWithDot", "<database name=\"a.db\" type=\"sqlite\" path=\"a.db\" />", "must not hold"},
    {"UnknownType", "<database name=\"x\" type=\"postgres\" />", "unknown type \"postgres\""},
    {"NoType", "<database name=\"x\" />", "unknown type \"\""},
    {"SqliteWithoutPath", "<database name=\"x\" type=\"sqlite\" />", "Database x in config without path attribute!"},
    {"PortOutOfRange", "<database name=\"x\" type=\"mariadb\" port=\"70000\" password=\"hunter2\" />",
     "port must be 1 to 65535"},
    {"NameTwice",
     "<database name=\"twice\" type=\"sqlite\" path=\"b.db\" /><database name=\"twice\" type=\"sqlite\" path=\"c.db\" "
     "/>",
     "Database twice is declared twice"},
};

class DatabaseSettingsBadTest : public testing::TestWithParam<Case>
{
};

// Every case puts the valid "good" element first, so it must survive as Connections[0] whatever
// follows.
TEST_P(DatabaseSettingsBadTest, SkipsTheElementAndKeepsTheOthers)
{
    CLogCapture Log;
    const std::vector<tDatabaseSettings> Connections =
        Read(std::string("<database name=\"good\" type=\"sqlite\" path=\"a.db\" />") + GetParam().xml);
    ASSERT_GE(Connections.size(), 1u);
    EXPECT_EQ(Connections[0].m_Name, "good");
    // For NameTwice, the first "twice" is kept and only the repeat is skipped, which gives 2.
    // Every other case leaves only "good".
    EXPECT_EQ(Connections.size(), std::string(GetParam().name) == "NameTwice" ? 2u : 1u);
    EXPECT_NE(Log.Text().find(GetParam().message), std::string::npos) << Log.Text();
    EXPECT_EQ(Log.Text().find("hunter2"), std::string::npos) << Log.Text();
}

// Each instance is reported under its row's name field.
INSTANTIATE_TEST_SUITE_P(BadInput, DatabaseSettingsBadTest, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.name); });

} // namespace
