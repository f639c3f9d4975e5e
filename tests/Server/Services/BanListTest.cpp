// The ban list: look-ups with lazy expiry on 64-bit ticks, and its file: reading past bad lines,
// keeping only bans still running, and replacing the file whole.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Server/Services/BanList.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/ServerProcessTools.h"

namespace
{
// 2^32: checks placed just before and after it show whether ends are kept in 64 bits; in
// AcrossThe32BitWrap the ban starts at 2^32 - 100 and ends at 2^32 + 900.
constexpr uint64_t k2To32 = uint64_t(1) << 32;

// What a case does to one list, in order; only CHECK moves the simulated clock.
enum eStep
{
    BAN,   // m_Address for m_Value ms
    UNBAN, // m_Address; m_bResult: whether there was a ban
    CLEAR, // every ban
    CHECK, // IsBanned(m_Address) == m_bResult
};

struct Step
{
    eStep m_Step;
    const char* m_Address;
    uint64_t m_Value; // duration for BAN, time for CHECK
    bool m_bResult;
};

// m_CountAfter is GetCount after the last step, which shows whether a lookup past a ban's end
// removed that entry.
struct BanCase
{
    const char* m_Name;
    std::vector<Step> m_Steps;
    size_t m_CountAfter;
};

void PrintTo(const BanCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

class BanListSteps : public testing::TestWithParam<BanCase>
{
};

TEST_P(BanListSteps, FollowsEachStep)
{
    const BanCase& Case = GetParam();
    CBanList List;
    // The clock starts at 1000 and each CHECK sets it, so a BAN lasts from the last checked time;
    // in ForFiveSeconds a 5000 ms ban from 1000 ends at 6000, banned at 5999 and free at 6000.
    uint64_t Now = 1000;
    size_t Number = 0;
    for (const Step& S : Case.m_Steps)
    {
        // Step numbers count from 1 and go with each failure message.
        ++Number;
        switch (S.m_Step)
        {
        case BAN:
            List.Ban(S.m_Address, S.m_Value, Now);
            break;
        case UNBAN:
            EXPECT_EQ(List.Unban(S.m_Address), S.m_bResult) << "step " << Number;
            break;
        case CLEAR:
            List.UnbanAll();
            break;
        case CHECK:
            Now = S.m_Value;
            EXPECT_EQ(List.IsBanned(S.m_Address, Now), S.m_bResult) << "step " << Number;
            break;
        }
    }
    EXPECT_EQ(List.GetCount(), Case.m_CountAfter);
}

// Duration 0 means no end, as WithoutEnd still banned at 2^62 shows; in
// ExpiredEntryStaysUntilLookedUp both bans end at 1010 but only the address checked at 2000 is
// removed, leaving one; HugeDurationSaturates expects 1000 plus 2^64 - 1 not to wrap round to 999.
const BanCase kBanCases[] = {
    {"WithoutEnd",
     {{BAN, "1.2.3.4", 0, false}, {CHECK, "1.2.3.4", 1000, true}, {CHECK, "1.2.3.4", 1ull << 62, true}},
     1},
    {"ForFiveSeconds",
     {{BAN, "1.2.3.4", 5000, false},
      {CHECK, "1.2.3.4", 5999, true},
      {CHECK, "1.2.3.4", 6000, false},
      {CHECK, "1.2.3.4", 6001, false}},
     0},
    {"ExpiredEntryStaysUntilLookedUp",
     {{BAN, "1.2.3.4", 10, false}, {BAN, "5.6.7.8", 10, false}, {CHECK, "1.2.3.4", 2000, false}},
     1},
    {"SecondBanWins", {{BAN, "1.2.3.4", 0, false}, {BAN, "1.2.3.4", 100, false}, {CHECK, "1.2.3.4", 1100, false}}, 0},
    {"ExactTextOnly",
     {{BAN, "1.2.3.4", 0, false}, {CHECK, "1.2.3.40", 1000, false}, {CHECK, "1.2.3.4 ", 1000, false}},
     1},
    {"UnbanReportsWhetherBanned",
     {{UNBAN, "1.2.3.4", 0, false},
      {BAN, "1.2.3.4", 0, false},
      {UNBAN, "1.2.3.4", 0, true},
      {CHECK, "1.2.3.4", 1000, false}},
     0},
    {"UnbanAll", {{BAN, "a", 0, false}, {BAN, "b", 50, false}, {CLEAR, "", 0, false}, {CHECK, "a", 1000, false}}, 0},
    // A 32-bit tick count would wrap here and end (or never end) the ban at the wrong time.
    {"AcrossThe32BitWrap",
     {{CHECK, "x", k2To32 - 100, false},
      {BAN, "1.2.3.4", 1000, false},
      {CHECK, "1.2.3.4", k2To32 + 10, true},
      {CHECK, "1.2.3.4", k2To32 + 900, false}},
     0},
    {"LongerThan32Bits", {{BAN, "1.2.3.4", k2To32 * 3, false}, {CHECK, "1.2.3.4", k2To32 * 2, true}}, 1},
    {"HugeDurationSaturates", {{BAN, "1.2.3.4", ~0ull, false}, {CHECK, "1.2.3.4", ~0ull - 1, true}}, 1},
};

INSTANTIATE_TEST_SUITE_P(Steps, BanListSteps, testing::ValuesIn(kBanCases),
                         [](const testing::TestParamInfo<BanCase>& Info) { return std::string(Info.param.m_Name); });

// Each test gets its own mkdtemp folder, removed in TearDown, and m_Capture collects what the ban
// list logs.
class BanListFile : public testing::Test
{
protected:
    void SetUp() override
    {
        char szFolder[] = "/tmp/brindle-bansXXXXXX";
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        m_Folder = szFolder;
        m_Path = m_Folder + "/banlist.txt";
    }
    void TearDown() override { std::system(("rm -rf " + m_Folder).c_str()); }

    // Wall-clock milliseconds: the file holds expiries on this clock, while IsBanned takes ticks,
    // so Load and Save are given both to convert between them.
    static constexpr uint64_t kUnixNow = 1700000000000ull;
    CLogCapture m_Capture;
    std::string m_Folder;
    std::string m_Path;
};

TEST_F(BanListFile, MalformedLinesAreSkippedAndTheRestIsRead)
{
    std::ofstream(m_Path) << "# comment\n"
                          << "1.1.1.1 0\n"
                          << "no-expiry\n"
                          << "2.2.2.2 -5\n"
                          << "3.3.3.3 12x\n"
                          << "4.4.4.4 99999999999999999999999\n"
                          << "5.5.5.5 " << kUnixNow + 60000 << "\n"
                          << "6.6.6.6 " << kUnixNow - 1 << "\n"
                          << "7.7.7.7 0 extra\n"
                          << "\n"
                          << "8.8.8.8 0";
    CBanList List(m_Path);
    List.Load(500, kUnixNow);
    EXPECT_TRUE(List.IsBanned("1.1.1.1", 500));
    EXPECT_TRUE(List.IsBanned("8.8.8.8", 500)); // last line without a line feed
    EXPECT_TRUE(List.IsBanned("5.5.5.5", 500 + 59999));
    EXPECT_FALSE(List.IsBanned("5.5.5.5", 500 + 60000));
    for (const char* pszSkipped : {"no-expiry", "2.2.2.2", "3.3.3.3", "4.4.4.4", "6.6.6.6", "7.7.7.7"})
        EXPECT_FALSE(List.IsBanned(pszSkipped, 500)) << pszSkipped;
    const std::string Log = m_Capture.Text();
    for (int Line : {3, 4, 5, 6, 9})
        EXPECT_NE(Log.find("line " + std::to_string(Line) + ": not \"address expiry\", skipped"), std::string::npos)
            << Line << "\n"
            << Log;
}

TEST_F(BanListFile, SavedListReadsBackWithTheSameEnds)
{
    CBanList List(m_Path);
    List.Ban("1.2.3.4", 0, 100);
    List.Ban("5.6.7.8", 30000, 100);
    List.Ban("has space", 0, 100); // kept in memory, never written as a broken line
    ASSERT_TRUE(List.Save(10100, kUnixNow));
    // ReadFile gives empty text for a missing file, so this holds when the temporary file is gone
    // or empty after the save.
    EXPECT_EQ(ReadFile(m_Path + ".tmp"), "");

    CBanList Loaded(m_Path);
    Loaded.Load(7, kUnixNow + 1000); // a restart: the tick count began again, one second later
    // Two, not three: "has space" was not written.
    EXPECT_EQ(Loaded.GetCount(), 2u);
    EXPECT_TRUE(Loaded.IsBanned("1.2.3.4", 1ull << 40));
    EXPECT_TRUE(Loaded.IsBanned("5.6.7.8", 7 + 18999));
    EXPECT_FALSE(Loaded.IsBanned("5.6.7.8", 7 + 19000));
    EXPECT_EQ(m_Capture.Text().find("skipped"), std::string::npos);
}

TEST_F(BanListFile, EveryChangeReplacesTheFileWhole)
{
    CBanList List(m_Path);
    List.Ban("1.2.3.4", 0, 100);
    // Ban writes the file by itself, without a call to Save.
    EXPECT_NE(ReadFile(m_Path).find("1.2.3.4 0\n"), std::string::npos);
    List.Ban("9.9.9.9", 0, 100);
    EXPECT_TRUE(List.Unban("1.2.3.4"));
    const std::string Text = ReadFile(m_Path);
    EXPECT_EQ(Text.find("1.2.3.4"), std::string::npos);
    EXPECT_NE(Text.find("9.9.9.9 0\n"), std::string::npos);
    List.UnbanAll();
    EXPECT_EQ(ReadFile(m_Path).find("9.9.9.9"), std::string::npos);
}

TEST_F(BanListFile, UnwritableFolderIsLoggedAndTheListStillWorks)
{
    // Nothing creates the missing folder, so writing fails; the ban is still kept in memory.
    CBanList List(m_Folder + "/missing/banlist.txt");
    List.Ban("1.2.3.4", 0, 100);
    EXPECT_TRUE(List.IsBanned("1.2.3.4", 100));
    EXPECT_NE(m_Capture.Text().find("Cannot write the ban list"), std::string::npos);
}

TEST_F(BanListFile, MissingFileIsAnEmptyList)
{
    CBanList List(m_Path);
    List.Load(0, kUnixNow);
    EXPECT_EQ(List.GetCount(), 0u);
    // A missing file is not reported: no text containing "Ban list" is logged.
    EXPECT_EQ(m_Capture.Text().find("Ban list"), std::string::npos);
}
} // namespace
