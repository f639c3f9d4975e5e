// A compiled standard-library regular expression and its matcher. Matching follows the stock
// Squirrel library, whose results scripts depend on: each node yields at most one result (no
// backtracking), a closure stops repeating as soon as the node after it matches, an alternation
// takes the first branch that matches by itself, and a group captures only the first time the
// match enters it. Steps and recursion are bounded (RegexProgram.h): past either bound the matcher
// gives up. One object is used by one thread at a time; the captures of the last match stay
// readable until the next match.
#pragma once

#include "Squirrel/stdlib/RegexProgram.h"

#include <vector>

class CSqRegex
{
public:
    // Compiles the pattern. Returns false with a description in error (a static string) when it
    // is malformed; the object then matches nothing.
    bool Compile(const char* pattern, size_t length, const char*& error);

    // True when the whole of [begin, end) matches. False too when the matcher gave up.
    bool Match(const char* begin, const char* end);

    // Finds the first match starting at or after from, where begin <= from <= end; '^' and \b
    // take from as the start of the subject. Offsets of captures count from begin. True when one
    // was found.
    bool Search(const char* begin, const char* end, const char* from);

    // True when the last Match or Search stopped after its step or depth limit without an answer.
    bool HasGivenUp() const { return m_GaveUp; }

    // Replaces the step limit (kRegexMaxSteps) of later matches; for tests.
    void SetStepLimit(size_t limit) { m_StepLimit = limit; }

    // The number of subexpressions: the whole match plus each capturing group.
    size_t GetSubexpCount() const { return m_Program.m_GroupCount + 1; }

    // Reads subexpression index of the last match as offsets from its begin. Returns false when
    // index is out of range or the group captured nothing.
    bool GetSubexp(size_t index, size_t& start, size_t& stop) const;

private:
    struct tCapture
    {
        size_t m_Begin = 0;
        size_t m_Length = 0; // 0: nothing captured
    };

    void Start(const char* begin, const char* subjectStart, const char* end);
    // Matches the node at index from at; next is the node that follows it in the enclosing
    // chains (kRegexNoNode at the end), which closures look ahead at. Returns where the match
    // ends, or null.
    const char* MatchNode(int32_t index, const char* at, int32_t next);
    const char* MatchGroup(const tRegexNode& node, const char* at, int32_t next);
    const char* MatchAlternation(const tRegexNode& node, const char* at);
    const char* MatchRepeat(const tRegexNode& node, const char* at, int32_t next);
    const char* MatchBalanced(const tRegexNode& node, const char* at) const;

    tRegexProgram m_Program;
    bool m_Compiled = false;
    size_t m_StepLimit = kRegexMaxSteps;
    bool m_GaveUp = false;
    std::vector<tCapture> m_Captures; // one per subexpression

    // State of the running match.
    const char* m_Base = nullptr;  // what capture offsets count from
    const char* m_Start = nullptr; // where '^' holds
    const char* m_End = nullptr;
    size_t m_NextGroup = 0; // the group the match captures when it next enters it
    size_t m_Steps = 0;
    size_t m_Depth = 0;
};
