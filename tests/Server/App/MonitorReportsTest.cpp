// The monitor's reports: JSON strings that survive any nickname, and the state the web console reads.
#include "Server/App/MonitorReports.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One JsonString input and the exact quoted text it must produce.
struct Case
{
    const char* name;
    std::string input;
    std::string expected;
};

const Case kCases[] = {
    {"Plain", "Bob", "\"Bob\""},
    {"Markup", "<script>alert(1)</script>", "\"<script>alert(1)</script>\""},
    {"Quote", "a\"b", "\"a\\\"b\""},
    {"Backslash", "a\\b", "\"a\\\\b\""},
    {"Controls", std::string("a\n\x01\x7f", 4), "\"a\\u000a\\u0001\\u007f\""},
    {"Nul", std::string("a\0b", 3), "\"a\\u0000b\""},
    {"Utf8", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
};

class MonitorJson : public testing::TestWithParam<Case>
{
};

TEST_P(MonitorJson, JsonString)
{
    EXPECT_EQ(JsonString(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, MonitorJson, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MonitorReports, StateCarriesPlayersResourcesAndTheAskedHistory)
{
    tServerFigures Figures;
    Figures.m_Players = 1;
    Figures.m_MaxPlayers = 32;
    tPlayerFigures Player;
    Player.m_Id = 3;
    Player.m_Name = "Bob";
    tResourceFigures Resource;
    Resource.m_Name = "race";
    Resource.m_State = "running";
    // Five samples one second apart, in milliseconds. Asked for 2, the state keeps only the newest
    // two, written as whole seconds with the older first: 1797178304, then 1797178305. 1797178303
    // must be absent.
    std::deque<tServerSample> History(5);
    for (size_t i = 0; i < History.size(); ++i)
        History[i].m_UnixMs = 1797178301000 + i * 1000; // today's times need all ten digits
    const std::string Json = FormatConsoleState(Figures, {Player}, {Resource}, History, 2);
    EXPECT_NE(Json.find("\"players\":[{\"id\":3,\"name\":\"Bob\""), std::string::npos) << Json;
    EXPECT_NE(Json.find("\"resources\":[{\"name\":\"race\",\"state\":\"running\""), std::string::npos) << Json;
    EXPECT_NE(Json.find("\"history\":[[1797178304,"), std::string::npos) << "the newest two seconds: " << Json;
    EXPECT_NE(Json.find(",[1797178305,"), std::string::npos) << Json;
    EXPECT_EQ(Json.find("[1797178303,"), std::string::npos) << Json;
}

TEST(MonitorReports, ResourceTableHasOneRowEach)
{
    tResourceFigures Resource;
    Resource.m_Name = "race";
    Resource.m_State = "running";
    Resource.m_SlowestWhat = "event OnProcess";
    // Two resources give three lines, one line before the rows and one row per resource; a row
    // shows m_SlowestWhat.
    const std::vector<std::string> Lines = FormatResourceTable({Resource, Resource});
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_NE(Lines[1].find("event OnProcess"), std::string::npos);
}

} // namespace
