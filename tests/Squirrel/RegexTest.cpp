// The standard library's regular-expression engine, without a VM: syntax, search positions,
// whole-string matches, captures, malformed patterns and hostile inputs.
#include "Squirrel/stdlib/Regex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Compiles pattern into regex; a failure names the pattern and the compiler's complaint.
testing::AssertionResult Compiles(CSqRegex& regex, const std::string& pattern)
{
    const char* error = "";
    if (regex.Compile(pattern.data(), pattern.size(), error))
        return testing::AssertionSuccess();
    // The pattern is quoted so that an empty or space-only pattern still shows in the failure
    // message.
    return testing::AssertionFailure() << "'" << pattern << "': " << error;
}

// begin and end form a half-open byte range counted from the subject's start; end is not checked
// when begin is -1.
struct SearchCase
{
    const char* name;
    const char* pattern;
    std::string subject;
    int begin; // -1: no match
    int end;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Literal finds "bc" at 1..3 in "abcd". Several rows pin down first-found rather than longest
// results: AlternationFirstWins stops at 0..1 because "a" succeeds before "ab" is tried,
// StarStopsWhereNextMatches ends at the first 'c' (0..3), and ClosureIsNotRetried expects 1..4,
// not 0..4. SearchNeverStartsAtEnd shows that "$" finds nothing in "ab". EmbeddedZero shows that
// the subject is bounded by length, so the zero byte at offset 1 does not end it.
const SearchCase kSearchCases[] = {
    {"Literal", "bc", "abcd", 1, 3},
    {"NoMatch", "xyz", "abcd", -1, 0},
    {"Dot", "a.c", "xxabcx", 2, 5},
    {"DotMatchesNewline", "a.c", "a\nc", 0, 3},
    {"StarGreedy", "ab*", "abbbc", 0, 4},
    {"StarStopsWhereNextMatches", "a.*c", "abcabcx", 0, 3},
    {"ClosureIsNotRetried", "a*ab", "aaab", 1, 4},
    {"PlusNeedsOne", "ab+", "ac ab", 3, 5},
    {"Optional", "colou?r", "color", 0, 5},
    {"ExactCount", "a{3}", "aa aaaa", 3, 6},
    {"AtLeast", "a{2,}", "a aaaaa", 2, 7},
    {"Range", "a{2,3}", "aaaaa", 0, 3},
    {"ZeroRange", "ba{0,2}c", "bc", 0, 2},
    {"AlternationFirstWins", "a|ab", "ab", 0, 1},
    {"AlternationLeftmost", "cat|dog", "hotdog cat", 3, 6},
    {"Group", "(ab)+", "xababab", 1, 7},
    {"NonCapturingGroup", "(?:ab)+c", "ababc", 0, 5},
    {"BeginAnchor", "^ab", "abab", 0, 2},
    {"BeginAnchorFails", "^b", "ab", -1, 0},
    {"EndAnchor", "ab$", "abab", 2, 4},
    {"EmptyPatternMatchesAtStart", "", "abc", 0, 0},
    {"Set", "[a-c]+", "xxcabz", 2, 5},
    {"NegatedSet", "[^0-9]+", "12ab3", 2, 4},
    {"SetWithPredefined", "[\\d_]+", "ab1_2c", 2, 5},
    {"SetLiteralDash", "[a-]+", "x-a-y", 1, 4},
    {"SetEscapedBracket", "[\\]]", "a]b", 1, 2},
    {"Digits", "\\d+", "abc 123 x", 4, 7},
    {"NonDigits", "\\D+", "12ab3", 2, 4},
    {"Word", "\\w+", "  foo_1 bar", 2, 7},
    {"Space", "\\s+", "a \t\nb", 1, 4},
    {"Letters", "\\a+", "12abC3", 2, 5},
    {"Hex", "\\x+", "zz0fAgg", 2, 5},
    {"Punctuation", "\\p", "ab;c", 2, 3},
    {"Lowercase", "\\l+", "ABcdE", 2, 4},
    {"Uppercase", "\\u+", "abCDe", 2, 4},
    {"Control", "\\c", "ab\x01", 2, 3},
    {"EscapedTab", "a\\tb", "a\tb", 0, 3},
    {"QuotedMeta", "\\.\\*", "a.*b", 1, 3},
    {"WordBoundaryBeforeSpace", "cat\\b", "concat cat", 3, 6},
    {"WordBoundaryAtStart", "\\bcat", "cat concat", 0, 3},
    {"WordBoundaryNotInsideWord", "\\bcat\\b", "concat cat", -1, 0},
    {"SearchNeverStartsAtEnd", "$", "ab", -1, 0},
    {"NotWordBoundary", "\\Bcat", "cat concat", 7, 10},
    {"BalancedNested", "\\m()", "f(a(b)c)d", 1, 8},
    {"BalancedAfterUnclosedOpen", "\\m()", "((a)", 1, 4},
    {"BalancedUnclosed", "x\\m<>", "x<<a>", -1, 0},
    {"BalancedRepeated", "(\\m[])+", "[a][b[c]]x", 0, 9},
    {"HighBytes", "\xC3\xA9+", "caf\xC3\xA9", 3, 5},
    {"EmbeddedZero", "a\\d", std::string("x\0a1", 4), 2, 4},
    {"NestedClosures", "(a*)*b", "aaab", 0, 4},
};

// An empty fixture that only binds the parameter type for TEST_P.
class RegexSearchTest : public testing::TestWithParam<SearchCase>
{
};

TEST_P(RegexSearchTest, FindsFirstMatch)
{
    const SearchCase& c = GetParam();
    CSqRegex regex;
    ASSERT_TRUE(Compiles(regex, c.pattern));
    const char* text = c.subject.data();
    // The third argument is where searching begins; passing text itself searches the whole
    // subject.
    const bool found = regex.Search(text, text + c.subject.size(), text);
    // A found match must agree with the sign of begin, and a no-match case stops here.
    ASSERT_EQ(found, c.begin >= 0);
    if (!found)
        return;
    size_t begin = 0, end = 0;
    // Subexpression 0 is the whole match.
    ASSERT_TRUE(regex.GetSubexp(0, begin, end));
    EXPECT_EQ(begin, size_t(c.begin));
    EXPECT_EQ(end, size_t(c.end));
}

INSTANTIATE_TEST_SUITE_P(Regex, RegexSearchTest, testing::ValuesIn(kSearchCases),
                         [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// A MatchCase holds a subject that must be matched as a whole, so expected is false whenever any
// byte is left over.
struct MatchCase
{
    const char* name;
    const char* pattern;
    const char* subject;
    bool expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// "a|ab" fails on "ab" because the first alternative "a" is kept and leaves the 'b' over. ".*b"
// fails on "abcb" because the closure stops at the first 'b' and does not reach the last one. The
// empty pattern matches only the empty subject.
const MatchCase kMatchCases[] = {
    {"Whole", "abc", "abc", true},
    {"PrefixOnly", "abc", "abcd", false},
    {"SuffixOnly", "bcd", "abcd", false},
    {"FirstMatchingAlternativeIsKept", "a|ab", "ab", false},
    {"ClosureStopsShortOfEnd", ".*b", "abcb", false},
    {"ClosureMustReachEnd", "[a-z]+\\d", "abc1", true},
    {"Empty", "", "", true},
    {"EmptyPatternNonEmptySubject", "", "x", false},
    {"Identifier", "[a-zA-Z_]\\w*", "_foo9", true},
    {"IdentifierBadStart", "[a-zA-Z_]\\w*", "9foo", false},
};

class RegexMatchTest : public testing::TestWithParam<MatchCase>
{
};

TEST_P(RegexMatchTest, MatchesWholeSubject)
{
    const MatchCase& c = GetParam();
    CSqRegex regex;
    ASSERT_TRUE(Compiles(regex, c.pattern));
    // strlen is used here because none of these subjects contains a zero byte.
    EXPECT_EQ(regex.Match(c.subject, c.subject + std::strlen(c.subject)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Regex, RegexMatchTest, testing::ValuesIn(kMatchCases),
                         [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// error is compared by content with EXPECT_STREQ, so it must match the compiler's message exactly.
struct BadPattern
{
    const char* name;
    std::string pattern;
    const char* error;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BadPattern& c, std::ostream* os)
{
    *os << c.name;
}

// The size limits are probed with built patterns: 5000 literal bytes for TooManyNodes, 500 nested
// groups (1000 bytes) for TooDeep, and 300 empty capturing groups for TooManyGroups.
const BadPattern kBadPatterns[] = {
    {"UnclosedGroup", "(ab", "expected paren"},
    {"StrayClose", "ab)", "unexpected character"},
    {"LeadingStar", "*a", "unexpected character"},
    {"DoubleClosure", "a**", "unexpected character"},
    {"ClosureAfterAlternation", "a|+", "unexpected character"},
    {"UnclosedSet", "[abc", "letter expected"},
    {"EmptySet", "[]", "empty class"},
    {"BalancedSameBytes", "\\m((", "open/close char can't be the same"},
    {"BalancedOneByte", "\\m(", "balanced chars expected"},
    {"ReversedRange", "[z-a]", "invalid range"},
    {"RangeToPredefined", "[a-\\d]", "invalid range"},
    {"TrailingBackslash", "ab\\", "letter expected for argument of escape sequence"},
    {"BraceWithoutNumber", "a{x}", "number expected"},
    {"UnclosedBrace", "a{2", ", or } expected"},
    {"ReversedCount", "a{3,2}", "invalid repeat range"},
    {"HugeCount", "a{99999}", "repeat count too big"},
    {"TooManyNodes", std::string(5000, 'a'), "expression too big"},
    {"TooDeep", std::string(500, '(') + std::string(500, ')'), "expression nested too deeply"},
    {"TooManyGroups",
     []
     {
         std::string s;
         // 300 pairs give 600 bytes, each pair one capturing group.
         for (int i = 0; i < 300; ++i)
             s += "()";
         return s;
     }(),
     "too many groups"},
};

class RegexBadPatternTest : public testing::TestWithParam<BadPattern>
{
};

TEST_P(RegexBadPatternTest, IsRejectedWithReason)
{
    const BadPattern& c = GetParam();
    CSqRegex regex;
    const char* error = "";
    // The length is passed explicitly, so patterns built as std::string need no terminating zero.
    EXPECT_FALSE(regex.Compile(c.pattern.data(), c.pattern.size(), error));
    EXPECT_STREQ(error, c.error);
    const char text[] = "abc";
    EXPECT_FALSE(regex.Search(text, text + 3, text)); // a failed compile matches nothing
}

INSTANTIATE_TEST_SUITE_P(Regex, RegexBadPatternTest, testing::ValuesIn(kBadPatterns),
                         [](const testing::TestParamInfo<BadPattern>& info) { return info.param.name; });

// In "stuff 123 Test;", group 0 is "123 Test;" at 6..15, group 1 is "123" at 6..9, group 2 is
// "Test" at 10..14 and group 3 is ";" at 14..15. The count of 4 includes group 0.
TEST(RegexCapture, ReportsEachGroup)
{
    CSqRegex regex;
    const std::string pattern = "(\\d+) ([a-zA-Z]+)(\\p)";
    ASSERT_TRUE(Compiles(regex, pattern));
    EXPECT_EQ(regex.GetSubexpCount(), 4u);
    const std::string subject = "stuff 123 Test;";
    ASSERT_TRUE(regex.Search(subject.data(), subject.data() + subject.size(), subject.data()));
    const std::pair<size_t, size_t> expected[] = {{6, 15}, {6, 9}, {10, 14}, {14, 15}};
    for (size_t i = 0; i < 4; ++i)
    {
        size_t begin = 0, end = 0;
        ASSERT_TRUE(regex.GetSubexp(i, begin, end)) << i;
        EXPECT_EQ(std::make_pair(begin, end), expected[i]) << i;
    }
    size_t begin = 0, end = 0;
    // An index equal to the count is out of range and reports nothing.
    EXPECT_FALSE(regex.GetSubexp(4, begin, end));
}

// A group captures only when the match enters it in group order: a group failing inside an
// alternative or a closure uses up its turn, and a group after a nested one is skipped.
TEST(RegexCapture, GroupsCaptureWhenFirstEnteredInOrder)
{
    CSqRegex regex;
    // The first repetition captures 'a' as group 1 at 0..1. In the second repetition (a) fails on
    // 'b' before (b) captures 1..2, and the assertions expect group 1 to lose its earlier capture.
    ASSERT_TRUE(Compiles(regex, "(?:(a)|(b))+"));
    const std::string subject = "ab";
    ASSERT_TRUE(regex.Match(subject.data(), subject.data() + 2));
    size_t begin = 0, end = 0;
    EXPECT_FALSE(regex.GetSubexp(1, begin, end)); // failed on 'b' after capturing 'a'
    ASSERT_TRUE(regex.GetSubexp(2, begin, end));
    EXPECT_EQ(std::make_pair(begin, end), std::make_pair(size_t(1), size_t(2)));

    // Groups are numbered by opening parenthesis: 1 is (ab), 2 is (a), 3 is (b) and 4 is (c), so
    // group 3 is expected at 1..2 and group 4 to report nothing.
    ASSERT_TRUE(Compiles(regex, "((a)(b))(c)"));
    const std::string letters = "abc";
    ASSERT_TRUE(regex.Match(letters.data(), letters.data() + 3));
    ASSERT_TRUE(regex.GetSubexp(3, begin, end));
    EXPECT_EQ(std::make_pair(begin, end), std::make_pair(size_t(1), size_t(2)));
    EXPECT_FALSE(regex.GetSubexp(4, begin, end));
}

TEST(RegexSearch, StartOffsetIsWhereAnchorsHold)
{
    CSqRegex regex;
    ASSERT_TRUE(Compiles(regex, "^a|b"));
    const std::string subject = "abab";
    const char* text = subject.data();
    // Starting at offset 2, "^a" holds at the start offset, so the 'a' at 2 matches through the
    // first alternative.
    ASSERT_TRUE(regex.Search(text, text + 4, text + 2));
    size_t begin = 0, end = 0;
    regex.GetSubexp(0, begin, end);
    EXPECT_EQ(begin, 2u); // offsets still count from the subject
    // A start equal to the end finds nothing, as SearchNeverStartsAtEnd also shows.
    EXPECT_FALSE(regex.Search(text, text + 4, text + 4));
}

// A big program on a long subject stops at the step limit instead of running for minutes, and
// says so; the next call starts afresh.
TEST(RegexHostile, GivesUpAtStepLimit)
{
    CSqRegex regex;
    // The subject has no 'b', so each of the 10000 start positions can run up to 500 repetitions
    // before failing, far more than the 100000 steps allowed.
    const std::string pattern = "a{1,500}b";
    ASSERT_TRUE(Compiles(regex, pattern));
    regex.SetStepLimit(100000);
    const std::string subject(10000, 'a');
    EXPECT_FALSE(regex.Search(subject.data(), subject.data() + subject.size(), subject.data()));
    // HasGivenUp separates a search stopped by the step limit from a search that found no match.
    EXPECT_TRUE(regex.HasGivenUp());
    const std::string small = "aab";
    // The limit from SetStepLimit still applies here; "aab" needs few steps, so the search
    // succeeds and the given-up flag is cleared.
    EXPECT_TRUE(regex.Search(small.data(), small.data() + small.size(), small.data()));
    EXPECT_FALSE(regex.HasGivenUp());
}

// Patterns that make a backtracking matcher take exponential time must finish (and be right).
TEST(RegexHostile, NestedClosuresOnLongInput)
{
    // No subject byte is 'b', 'c' or 'x', so every pattern must report no match by both search and
    // whole match.
    const char* patterns[] = {"(a*)*b", "(a|a)*b", "(a+)+b", "(a|aa)*c", "(.*)*x"};
    const std::string subject(20000, 'a');
    for (const char* pattern : patterns)
    {
        CSqRegex regex;
        ASSERT_TRUE(Compiles(regex, pattern));
        EXPECT_FALSE(regex.Search(subject.data(), subject.data() + subject.size(), subject.data())) << pattern;
        EXPECT_FALSE(regex.Match(subject.data(), subject.data() + subject.size())) << pattern;
    }
}
} // namespace
