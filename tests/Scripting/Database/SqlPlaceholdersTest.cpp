// The placeholder rewriting for engines that know only "?": positions as SQLite numbers them,
// names, and text inside quotes and comments left alone.
#include <gtest/gtest.h>

#include "Scripting/Database/SqlPlaceholders.h"

using namespace Tarnwell3D;

namespace
{

struct Case
{
    const char* name;
    const char* sql;
    const char* rewritten;
    // Position is the 1-based index of the value the placeholder takes.
    std::vector<std::pair<std::string, int>> placeholders; // name (empty for "?"), position
};

// A plain "?" after ?2 takes 3, one past the largest position so far, as in "Numbered". A repeated
// name reuses its first position. "::" is not a name.
const Case kCases[] = {
    {"Plain", "SELECT ?, ?", "SELECT ?, ?", {{"", 1}, {"", 2}}},
    {"Numbered", "SELECT ?2, ?1, ?", "SELECT ?, ?, ?", {{"", 2}, {"", 1}, {"", 3}}},
    {"Named", "WHERE a = :a AND b = :b OR a = :a", "WHERE a = ? AND b = ? OR a = ?", {{"a", 1}, {"b", 2}, {"a", 1}}},
    {"QuotesKeepText", "SELECT '?', \":x\", `?` , ?", "SELECT '?', \":x\", `?` , ?", {{"", 1}}},
    {"EscapedQuote", "SELECT 'it\\'s ?', ?", "SELECT 'it\\'s ?', ?", {{"", 1}}},
    {"Comments", "SELECT ? -- ?\n, /* :x */ :y", "SELECT ? -- ?\n, /* :x */ ?", {{"", 1}, {"y", 2}}},
    {"DoubleColonIsNoName", "SELECT a::int", "SELECT a::int", {}},
    {"TimeLiteralInQuotes", "SELECT '12:30'", "SELECT '12:30'", {}},
};

class SqlPlaceholdersTest : public testing::TestWithParam<Case>
{
};

TEST_P(SqlPlaceholdersTest, Rewrites)
{
    std::string rewritten, error;
    std::vector<tSqlPlaceholder> found;
    // ASSERT stops the test when the rewrite is refused, since then rewritten and found mean
    // nothing.
    ASSERT_TRUE(RewritePlaceholders(GetParam().sql, rewritten, found, error)) << error;
    EXPECT_EQ(rewritten, GetParam().rewritten);
    std::vector<std::pair<std::string, int>> seen;
    for (const tSqlPlaceholder& placeholder : found)
        seen.emplace_back(placeholder.m_Name, placeholder.m_Position);
    EXPECT_EQ(seen, GetParam().placeholders);
}

INSTANTIATE_TEST_SUITE_P(Sql, SqlPlaceholdersTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SqlPlaceholders, RefusesPositionsBeyond999)
{
    std::string rewritten, error;
    std::vector<tSqlPlaceholder> found;
    // Positions run from 1 to 999. The error quotes the placeholder it refused, and ?0 is refused
    // too.
    EXPECT_FALSE(RewritePlaceholders("SELECT ?1000", rewritten, found, error));
    EXPECT_NE(error.find("?1000"), std::string::npos) << error;
    EXPECT_FALSE(RewritePlaceholders("SELECT ?0", rewritten, found, error));
}

} // namespace
