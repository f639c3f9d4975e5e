// The system library as scripts see it: clock, time, date, getenv, system, remove and rename.
#include "StdTestVM.h"

#include <cstdio>
#include <fstream>

namespace
{
// Each case runs in a fresh CStdTestVM and must print exactly the expected text. The date cases
// show that the table date() returns counts month and yday from zero, as the epoch case's
// "1970-0-1" and "y0" show. The 'u' format reads the time as UTC, and an unknown format letter
// gives the same fields as 'l'.
const tStdScriptCase kSystemCases[] = {
    {"TimeIsRecent", R"(local t = time(); print(typeof t + " " + (t > 1600000000 ? "recent" : "old")))",
     "integer recent"},
    {"ClockIsFloat", R"(local c = clock(); print(typeof c + " " + (c >= 0 ? "ok" : "negative")))", "float ok"},
    {"DateOfEpoch", R"(local d = date(0, 'u');
                        print(format("%d-%d-%d %d:%d:%d w%d y%d", d.year, d.month, d.day, d.hour, d.min, d.sec, d.wday, d.yday)))",
     "1970-0-1 0:0:0 w4 y0"},
    {"DateLeapDay", R"(local d = date(951782400, 'u'); print(d.year + "-" + d.month + "-" + d.day + " y" + d.yday))",
     "2000-1-29 y59"},
    {"DateDefaultsToNow", R"(print(date().year >= 2020 ? "ok" : "old"))", "ok"},
    {"DateLocalHasAllSlots", R"(local d = date(0); local n = 0; foreach (k, v in d) n++; print(n))", "8"},
    {"DateUnknownFormatIsLocal",
     R"(local a = date(86400, 'x'), b = date(86400, 'l'); print(a.day == b.day && a.hour == b.hour))", "true"},
    {"GetEnvMissing", R"(print(getenv("BRINDLE_SURELY_NOT_SET_42") == null ? "null" : "set"))", "null"},
    {"GetEnvPresent", R"(print(typeof getenv("PATH")))", "string"},
    {"System", R"(print(system("true")))", "0"},
};

// Each script must fail, and the error text must only contain the expected string. The path cases
// point into a directory that is expected not to exist, so the underlying remove or rename call
// fails and the library raises its error.
const tStdScriptCase kSystemErrors[] = {
    {"DateOutOfRange", R"(date(0x7fffffffffffffff, 'u'))", "time out of range"},
    {"RemoveMissing", R"(remove("/nonexistent-brindle-dir/file"))", "remove() failed"},
    {"RenameMissing", R"(rename("/nonexistent-brindle-dir/a", "/nonexistent-brindle-dir/b"))", "rename() failed"},
};

INSTANTIATE_TEST_SUITE_P(StdSystem, StdScriptOutputTest, testing::ValuesIn(kSystemCases), GetStdScriptCaseName);
INSTANTIATE_TEST_SUITE_P(StdSystem, StdScriptErrorTest, testing::ValuesIn(kSystemErrors), GetStdScriptCaseName);

// Writes a one-byte file in the build directory, renames it and removes the new name from script,
// then checks that neither path can still be opened for reading.
TEST(StdSystemFiles, RenameThenRemove)
{
    const std::string from = std::string(BRINDLE_BINARY_DIR) + "/std_system_from.txt";
    const std::string to = std::string(BRINDLE_BINARY_DIR) + "/std_system_to.txt";
    std::ofstream(from) << "x";
    CStdTestVM vm;
    // Both calls run in one snippet, so a failed rename stops the script before remove; the error
    // text is shown when that happens.
    ASSERT_TRUE(vm.Run("rename(\"" + from + "\", \"" + to + "\"); remove(\"" + to + "\");")) << vm.GetError();
    EXPECT_FALSE(std::ifstream(from).good());
    EXPECT_FALSE(std::ifstream(to).good());
}
} // namespace
