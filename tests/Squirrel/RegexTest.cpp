// The standard library's regular-expression engine, without a VM: syntax, search positions,
// whole-string matches, captures, malformed patterns and hostile inputs.
#include "Squirrel/stdlib/Regex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
// GCC's optimiser reports a false "may be used uninitialized" inside the library's regex engine
// when sanitizers are on; it concerns library code only.
#ifndef __clang__ // clang has no such warning and would warn about the unknown name instead
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
#include <string>

namespace
{
// Compiles pattern into regex; a failure names the pattern and the compiler's complaint.
testing::AssertionResult Compiles(CSqRegex& regex, const std::string& pattern)
{
    const char* error = "";
    if (regex.Compile(pattern.data(), pattern.size(), error))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "'" << pattern << "': " << error;
}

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

const SearchCase kSearchCases[] = {
    {"Literal", "bc", "abcd", 1, 3},
    {"NoMatch", "xyz", "abcd", -1, 0},
    {"Dot", "a.c", "xxabcx", 2, 5},
    {"DotMatchesNewline", "a.c", "a\nc", 0, 3},
    {"StarGreedy", "ab*", "abbbc", 0, 4},
    {"StarBacktracks", "a.*c", "abcabcx", 0, 6},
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

class RegexSearchTest : public testing::TestWithParam<SearchCase>
{
};

TEST_P(RegexSearchTest, FindsFirstMatch)
{
    const SearchCase& c = GetParam();
    CSqRegex regex;
    ASSERT_TRUE(Compiles(regex, c.pattern));
    const char* text = c.subject.data();
    const bool found = regex.Search(text, text + c.subject.size(), text);
    ASSERT_EQ(found, c.begin >= 0);
    if (!found)
        return;
    size_t begin = 0, end = 0;
    ASSERT_TRUE(regex.GetSubexp(0, begin, end));
    EXPECT_EQ(begin, size_t(c.begin));
    EXPECT_EQ(end, size_t(c.end));
}

INSTANTIATE_TEST_SUITE_P(Regex, RegexSearchTest, testing::ValuesIn(kSearchCases),
                         [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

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

const MatchCase kMatchCases[] = {
    {"Whole", "abc", "abc", true},
    {"PrefixOnly", "abc", "abcd", false},
    {"SuffixOnly", "bcd", "abcd", false},
    {"LaterAlternativeCoversAll", "a|ab", "ab", true},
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
    EXPECT_EQ(regex.Match(c.subject, c.subject + std::strlen(c.subject)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Regex, RegexMatchTest, testing::ValuesIn(kMatchCases),
                         [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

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
    {"ProgramTooBig", "(a{1000}){1000}", "expression too big"},
    {"TooDeep", std::string(500, '(') + std::string(500, ')'), "expression nested too deeply"},
    {"TooManyGroups",
     []
     {
         std::string s;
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
    EXPECT_FALSE(regex.Compile(c.pattern.data(), c.pattern.size(), error));
    EXPECT_STREQ(error, c.error);
    const char text[] = "abc";
    EXPECT_FALSE(regex.Search(text, text + 3, text)); // a failed compile matches nothing
}

INSTANTIATE_TEST_SUITE_P(Regex, RegexBadPatternTest, testing::ValuesIn(kBadPatterns),
                         [](const testing::TestParamInfo<BadPattern>& info) { return info.param.name; });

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
    EXPECT_FALSE(regex.GetSubexp(4, begin, end));
}

TEST(RegexCapture, LastIterationAndUnusedGroups)
{
    CSqRegex regex;
    const std::string pattern = "(?:(a)|(b))+";
    ASSERT_TRUE(Compiles(regex, pattern));
    const std::string subject = "ab";
    ASSERT_TRUE(regex.Match(subject.data(), subject.data() + 2));
    size_t begin = 0, end = 0;
    ASSERT_TRUE(regex.GetSubexp(2, begin, end));
    EXPECT_EQ(begin, 1u);
    ASSERT_TRUE(regex.GetSubexp(1, begin, end)); // kept from the first iteration
    EXPECT_EQ(begin, 0u);

    const std::string other = "b";
    ASSERT_TRUE(regex.Match(other.data(), other.data() + 1));
    EXPECT_FALSE(regex.GetSubexp(1, begin, end)); // took no part in this match
}

TEST(RegexSearch, StartOffsetKeepsAnchorsOnSubject)
{
    CSqRegex regex;
    ASSERT_TRUE(Compiles(regex, "^a|b"));
    const std::string subject = "abab";
    const char* text = subject.data();
    ASSERT_TRUE(regex.Search(text, text + 4, text + 2));
    size_t begin = 0, end = 0;
    regex.GetSubexp(0, begin, end);
    EXPECT_EQ(begin, 3u); // '^' does not match at the start offset
    EXPECT_FALSE(regex.Search(text, text + 4, text + 5));
}

// Random patterns over {a, b} with every operator, whose loop bodies cannot match the empty
// string (where engines legitimately differ on empty iterations).
class CPatternGenerator
{
public:
    std::string MakePattern()
    {
        bool nullable = false;
        return Alternation(0, nullable);
    }
    std::string MakeSubject()
    {
        std::string subject;
        for (unsigned n = m_Random() % 9; n > 0; --n)
            subject += "ab"[m_Random() % 2];
        return subject;
    }

private:
    std::string Atom(int depth, bool& nullable)
    {
        static const char* const kAssertions[] = {"^", "$"}; // \b holds elsewhere than in ECMAScript
        static const char* const kClosures[] = {"*", "+", "", "{1,2}", "{2}"};
        std::string atom;
        nullable = false;
        switch (m_Random() % 10)
        {
        case 0:
        case 1:
        case 2:
            atom = std::string(1, "ab"[m_Random() % 2]);
            break;
        case 3:
            atom = ".";
            break;
        case 4:
            atom = m_Random() % 2 ? "[ab]" : "[^a]";
            break;
        case 5:
            atom = depth < 3 ? "(" + Alternation(depth + 1, nullable) + ")" : "a";
            break;
        case 6:
            atom = depth < 3 ? "(?:" + Alternation(depth + 1, nullable) + ")" : "b";
            break;
        default:
            nullable = true;
            return kAssertions[m_Random() % 2];
        }
        const unsigned closure = m_Random() % 7;
        if (closure == 2)
        {
            atom += "?";
            nullable = true;
        }
        else if (!nullable && closure < 5)
        {
            atom += kClosures[closure];
            nullable = closure == 0;
        }
        return atom;
    }
    std::string Sequence(int depth, bool& nullable)
    {
        std::string sequence;
        nullable = true;
        for (unsigned n = m_Random() % 3 + 1; n > 0; --n)
        {
            bool each = false;
            sequence += Atom(depth, each);
            nullable = nullable && each;
        }
        return sequence;
    }
    std::string Alternation(int depth, bool& nullable)
    {
        std::string alternation = Sequence(depth, nullable);
        while (m_Random() % 4 == 0)
        {
            bool each = false;
            alternation += "|" + Sequence(depth, each);
            nullable = nullable || each;
        }
        return alternation;
    }

    std::mt19937 m_Random{12345}; // fixed: the same cases on every run
};

// The C++ library's ECMAScript engine backtracks with the same priorities (leftmost match,
// earlier alternative, greedy closures), so both must find the same first match.
TEST(RegexSearch, AgreesWithBacktrackingEngineOnRandomPatterns)
{
    CPatternGenerator generator;
    for (int i = 0; i < 3000; ++i)
    {
        const std::string pattern = generator.MakePattern();
        const std::string subject = generator.MakeSubject();
        CSqRegex regex;
        ASSERT_TRUE(Compiles(regex, pattern));
        std::smatch expected;
        // A search never starts at the end of the subject, where ECMAScript may still find an empty match.
        const bool expectFound =
            std::regex_search(subject, expected, std::regex(pattern)) && size_t(expected.position(0)) < subject.size();
        const bool found = regex.Search(subject.data(), subject.data() + subject.size(), subject.data());
        ASSERT_EQ(found, expectFound) << "/" << pattern << "/ on '" << subject << "'";
        if (!found)
            continue;
        size_t begin = 0, end = 0;
        regex.GetSubexp(0, begin, end);
        EXPECT_EQ(begin, size_t(expected.position(0))) << "/" << pattern << "/ on '" << subject << "'";
        EXPECT_EQ(end, size_t(expected.position(0) + expected.length(0)))
            << "/" << pattern << "/ on '" << subject << "'";
    }
}

// A big program on a long subject stops at the step limit instead of running for minutes, and
// says so; the next call starts afresh.
TEST(RegexHostile, GivesUpAtStepLimit)
{
    CSqRegex regex;
    const std::string pattern = "a{1,500}b";
    ASSERT_TRUE(Compiles(regex, pattern));
    regex.SetStepLimit(100000);
    const std::string subject(10000, 'a');
    EXPECT_FALSE(regex.Search(subject.data(), subject.data() + subject.size(), subject.data()));
    EXPECT_TRUE(regex.HasGivenUp());
    const std::string small = "aab";
    EXPECT_TRUE(regex.Search(small.data(), small.data() + small.size(), small.data()));
    EXPECT_FALSE(regex.HasGivenUp());
}

// Patterns that make a backtracking matcher take exponential time must finish (and be right).
TEST(RegexHostile, NestedClosuresOnLongInput)
{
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
