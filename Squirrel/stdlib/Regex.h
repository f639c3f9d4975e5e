// A compiled standard-library regular expression and its matcher. Matching is breadth-first over
// all alternatives at once (leftmost match, earlier alternatives and longer closures preferred), so
// its cost is bounded by subject length times program size whatever the pattern: no input can make
// it backtrack exponentially or recurse deeply. One object is used by one thread at a time; the
// captures of the last successful match stay readable until the next match.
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

    // Finds the first match starting at or after from, where begin <= from <= end; '^' and '$'
    // still mean begin and end. True when one was found.
    bool Search(const char* begin, const char* end, const char* from);

    // True when the last Match or Search stopped after its step limit without an answer.
    bool HasGivenUp() const { return m_GaveUp; }

    // Replaces the step limit (kRegexMaxSteps) of later matches; for tests.
    void SetStepLimit(size_t limit) { m_StepLimit = limit; }

    // The number of subexpressions: the whole match plus each capturing group.
    size_t GetSubexpCount() const { return m_Program.m_GroupCount + 1; }

    // Reads subexpression index of the last successful match as offsets from its begin. Returns
    // false when index is out of range or the group took no part in the match.
    bool GetSubexp(size_t index, size_t& start, size_t& stop) const;

private:
    struct tThreadList;
    bool Run(const char* begin, const char* end, const char* from, bool whole);
    // True when `list` holds a thread at the balanced match `pc` with nesting counter `depth`.
    bool HasBalancedThread(const tThreadList& list, uint32_t pc, size_t depth) const;
    // Capture slots (two per subexpression), then one nesting counter per balanced match.
    size_t SlotCount() const { return GetSubexpCount() * 2 + m_Program.m_CounterCount; }
    void FindStartBytes();

    tRegexProgram m_Program;
    bool m_Compiled = false;
    // Bytes a match can begin with; when every match consumes at least one byte, a search skips
    // positions holding other bytes instead of starting the matcher there.
    tRegexSet m_StartBytes;
    bool m_CanSkip = false;
    size_t m_StepLimit = kRegexMaxSteps;
    bool m_GaveUp = false;
    std::vector<size_t> m_Captures; // SlotCount() slots, SIZE_MAX when unset
};
