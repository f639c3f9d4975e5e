// The compiled form of a standard-library regular expression: a flat instruction list run by
// CSqRegex's breadth-first matcher, plus the character sets it refers to. Plain data, built once by
// CSqRegexParser and afterwards only read, so one program may be matched from any thread.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

enum eRegexOp : uint8_t
{
    REGEXOP_CHAR,            // one byte equal to m_Char
    REGEXOP_ANY,             // any byte
    REGEXOP_CLASS,           // a byte in m_Sets[m_Arg]
    REGEXOP_BEGIN,           // the start of the subject
    REGEXOP_END,             // the end of the subject
    REGEXOP_WORDBOUNDARY,    // between a word byte and a non-word byte (or an edge)
    REGEXOP_NOTWORDBOUNDARY, // anywhere a word boundary is not
    REGEXOP_BALANCED,        // from m_Char to its balancing m_Arg2, nesting counted in slot m_Arg
    REGEXOP_SPLIT,           // continue at m_Arg, and with lower priority at m_Arg2
    REGEXOP_JUMP,            // continue at m_Arg
    REGEXOP_SAVE,            // record the current position in capture slot m_Arg
    REGEXOP_MATCH,           // the whole expression matched
};

struct tRegexInstruction
{
    eRegexOp m_Op;
    uint8_t m_Char;
    uint32_t m_Arg;
    uint32_t m_Arg2;
};

using tRegexSet = std::bitset<256>;

struct tRegexProgram
{
    std::vector<tRegexInstruction> m_Code; // starts at index 0, ends with REGEXOP_MATCH
    std::vector<tRegexSet> m_Sets;
    size_t m_GroupCount = 0;   // capturing groups, not counting the whole match
    size_t m_CounterCount = 0; // nesting counters of balanced matches, kept after the capture slots
};

// Limits that keep a hostile pattern from costing unbounded memory or time: matching runs in
// time proportional to subject length times program size.
constexpr size_t kRegexMaxInstructions = 4000;
constexpr size_t kRegexMaxGroups = 200;
constexpr size_t kRegexMaxNesting = 100;
constexpr uint32_t kRegexMaxRepeat = 1000;
// Thread steps one match or search may take (a few seconds at most) before it gives up: the
// bound above still lets a big program on a long subject run for minutes.
constexpr size_t kRegexMaxSteps = 100000000;
