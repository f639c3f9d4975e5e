// The regexp class as scripts see it (construction, search, match, capture, subexpcount) and
// the sqstd_rex_* C functions.
#include "StdTestVM.h"

#include "Squirrel/sqstdstring.h"

#include <cstring>

namespace
{
// Each row runs a script and compares what it prints. SearchFromStart searches "banana" from 2 and
// finds the 'a' at 3..4. A start of 4 on the 3-byte "abc" and a start of -1 both give null.
// CaptureUnusedGroup expects an unreached group to report 0,0 while group 2 reports 0,1.
const tStdScriptCase kRegexpCases[] = {
    {"CaptureReferenceExample", R"sq(
        local ex = regexp(@"(\d+) ([a-zA-Z]+)(\p)");
        local string = "stuff 123 Test;";
        foreach (i, val in ex.capture(string))
            print(format("match number[%02d] %s\n", i, string.slice(val.begin, val.end)));
     )sq",
     "match number[00] 123 Test;\nmatch number[01] 123\nmatch number[02] Test\nmatch number[03] ;\n"},
    {"SearchReferenceExample", R"sq(
        local ex = regexp("[a-zA-Z]+");
        local string = "123 Test;";
        local res = ex.search(string);
        print(string.slice(res.begin, res.end));
     )sq",
     "Test"},
    {"SearchFromStart", R"sq(local r = regexp("a").search("banana", 2); print(r.begin + "-" + r.end))sq", "3-4"},
    {"SearchAtEnd", R"sq(print(regexp("x").search("ab", 2) == null ? "none" : "found"))sq", "none"},
    {"StartPastEndFindsNothing", R"sq(print(regexp("a").search("abc", 4) == null ? "none" : "found"))sq", "none"},
    {"NegativeStartFindsNothing", R"sq(print(regexp("a").capture("abc", -1) == null ? "none" : "found"))sq", "none"},
    {"SearchNoMatch", R"sq(print(regexp("z").search("abc") == null ? "none" : "found"))sq", "none"},
    {"CaptureNoMatch", R"sq(print(regexp("(z)").capture("abc") == null ? "none" : "found"))sq", "none"},
    {"CaptureUnusedGroup", R"sq(
        local c = regexp("(a)|(b)").capture("b");
        print(c[1].begin + "," + c[1].end + " " + c[2].begin + "," + c[2].end);
     )sq",
     "0,0 0,1"},
    {"MatchWhole",
     R"sq(local r = regexp(@"\d+"); print((r.match("123") ? "y" : "n") + (r.match("12a") ? "y" : "n")))sq", "yn"},
    {"SubexpCount", R"sq(print(regexp("(a)(?:b)(c(d))").subexpcount()))sq", "4"},
    {"CloneOutlivesOriginal", R"sq(local r = regexp("a+"); local c = clone r; r = null; collectgarbage();
                                   print(c.search("baa").end))sq",
     "3"},
    {"TypeOf", R"sq(print(typeof regexp("a")))sq", "regexp"},
    // Words are runs of non-space bytes, the boundary held at a word's last byte and before a space.
    {"WordBoundary", R"sq(local r = regexp(@"is\b").search("this is"); print(r.begin))sq", "2"},
    {"HostilePatternFinishes", R"sq(
        local s = ""; for (local i = 0; i < 3000; i++) s += "a";
        print(regexp("(a*)*b").search(s) == null ? "none" : "found");
     )sq",
     "none"},
};

// The expected text is the error that construction or the call raises. TooBig joins 5000 "a"s into
// a 5000-byte pattern, the same size RegexTest rejects. MethodOnUnconstructed makes an instance
// without running its constructor. ConstructorOnOtherInstance runs the constructor with a blob as
// this.
const tStdScriptCase kRegexpErrors[] = {
    {"UnclosedGroup", R"sq(regexp("(ab"))sq", "expected paren"},
    {"ReversedRange", R"sq(regexp("[z-a]"))sq", "invalid range"},
    {"NothingToRepeat", R"sq(regexp("*"))sq", "unexpected character"},
    {"TooBig", R"sq(regexp(array(5000, "a").reduce(@(a, b) a + b)))sq", "expression too big"},
    {"MethodOnUnconstructed", R"sq(regexp.instance().search("a"))sq", "invalid regexp"},
    {"ConstructorOnOtherInstance", R"sq(regexp.constructor.call(blob(1), "a"))sq", "foreign object"},
};

// The shared script fixtures run each row; GetStdScriptCaseName turns the row's name into the test
// name.
INSTANTIATE_TEST_SUITE_P(Regexp, StdScriptOutputTest, testing::ValuesIn(kRegexpCases), GetStdScriptCaseName);
INSTANTIATE_TEST_SUITE_P(Regexp, StdScriptErrorTest, testing::ValuesIn(kRegexpErrors), GetStdScriptCaseName);

TEST(RegexpApi, CompileSearchAndSubexpressions)
{
    const SQChar* error = nullptr;
    // The C++ literal gives the pattern (\w+)@(\w+); on failure the function returns null and
    // points error at a message.
    SQRex* rex = sqstd_rex_compile("(\\w+)@(\\w+)", &error);
    ASSERT_NE(rex, nullptr) << error;
    // 3 counts the whole match plus the two groups.
    EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 3);
    const char* text = "mail: joe@host now";
    const SQChar* begin = nullptr;
    const SQChar* end = nullptr;
    // begin and end point into text and cover "joe@host", at bytes 6 to 14.
    ASSERT_TRUE(sqstd_rex_search(rex, text, &begin, &end));
    EXPECT_EQ(std::string(begin, end), "joe@host");
    SQRexMatch match;
    ASSERT_TRUE(sqstd_rex_getsubexp(rex, 2, &match));
    // A subexpression is reported as a start pointer and a length, not an end pointer.
    EXPECT_EQ(std::string(match.begin, size_t(match.len)), "host");
    EXPECT_FALSE(sqstd_rex_getsubexp(rex, 3, &match));
    // A match must cover the whole string, and text begins with "mail: ", which \w+ cannot cover.
    EXPECT_FALSE(sqstd_rex_match(rex, text));
    EXPECT_TRUE(sqstd_rex_match(rex, "a@b"));
    EXPECT_FALSE(sqstd_rex_searchrange(rex, text, text + 8, &begin, &end)); // stops before the '@'
    // The compiled expression belongs to the caller until sqstd_rex_free.
    sqstd_rex_free(rex);

    // A failed compile returns null and sets error to the reason.
    EXPECT_EQ(sqstd_rex_compile("a{2", &error), nullptr);
    EXPECT_STREQ(error, ", or } expected");
}
} // namespace
