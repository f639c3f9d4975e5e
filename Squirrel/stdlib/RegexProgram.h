// The compiled form of a standard-library regular expression: nodes linked into chains, the shape
// CSqRegex's matcher walks, plus the character sets they refer to. Plain data, built once by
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
    REGEXOP_CLASS,           // a byte in m_Sets[m_Index]
    REGEXOP_BEGIN,           // the start of the subject
    REGEXOP_END,             // the end of the subject
    REGEXOP_WORDBOUNDARY,    // between a word byte and a non-word byte (or an edge)
    REGEXOP_NOTWORDBOUNDARY, // anywhere a word boundary is not
    REGEXOP_BALANCED,        // from m_Char to the m_Close that balances it
    REGEXOP_GROUP,           // the chain at m_Left, captured as group m_Index unless it is kRegexNoCapture
    REGEXOP_ALTERNATION,     // the chain at m_Left, or else the chain at m_Right
    REGEXOP_REPEAT,          // the node at m_Left, m_Min to m_Max times
};

constexpr int32_t kRegexNoNode = -1;
constexpr uint32_t kRegexNoCapture = UINT32_MAX;
constexpr uint32_t kRegexUnbounded = UINT32_MAX;

struct tRegexNode
{
    eRegexOp m_Op;
    uint8_t m_Char = 0;
    uint8_t m_Close = 0;
    int32_t m_Next = kRegexNoNode; // the node after this one in its chain
    int32_t m_Left = kRegexNoNode;
    int32_t m_Right = kRegexNoNode;
    uint32_t m_Index = 0; // set index or group number
    uint32_t m_Min = 0;
    uint32_t m_Max = 0;
};

using tRegexSet = std::bitset<256>;

struct tRegexProgram
{
    std::vector<tRegexNode> m_Nodes;
    int32_t m_Root = kRegexNoNode; // the group that captures the whole match
    std::vector<tRegexSet> m_Sets;
    size_t m_GroupCount = 0; // capturing groups, not counting the whole match
};

// Limits that keep a hostile pattern from costing unbounded memory, time or native stack.
constexpr size_t kRegexMaxNodes = 4000;
constexpr size_t kRegexMaxGroups = 200;
constexpr size_t kRegexMaxNesting = 100;
constexpr uint32_t kRegexMaxRepeat = 1000;
// Node visits one match or search may make (a few seconds at most) before it gives up, and the
// deepest the matcher may recurse (each closure looks ahead at what follows it, which may be a
// closure looking ahead in turn).
constexpr size_t kRegexMaxSteps = 100000000;
constexpr size_t kRegexMaxDepth = 2000;
