// The standard library's regular-expression matcher: a walk over the compiled node chains that
// reproduces the stock library's results, bounded in steps and depth so that no pattern can hang
// the server or overflow its stack.
#include "Squirrel/stdlib/Regex.h"

#include "Squirrel/stdlib/RegexParser.h"

namespace
{
// An unbounded closure stops after this many repetitions, as the stock library's does, so that
// repeating something that matches nothing ends.
constexpr size_t kUnboundedRepeatLimit = 65536;

bool IsSpaceByte(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Words are runs of non-space bytes, and the boundary test looks at the byte at `at` and the one
// after it (past the end counts as a non-space), as the reference's regexp does: scripts written
// for it rely on where \b and \B hold.
bool IsAtWordBoundary(const char* at, const char* begin, const char* end)
{
    const bool spaceHere = at < end && IsSpaceByte(*at);
    const bool spaceNext = at + 1 < end && IsSpaceByte(at[1]);
    return (at == begin && !spaceHere) || (at == end && at > begin && !IsSpaceByte(at[-1])) ||
           (at < end && spaceHere != spaceNext);
}
} // namespace

bool CSqRegex::Compile(const char* pattern, size_t length, const char*& error)
{
    CSqRegexParser parser;
    m_Compiled = parser.Parse(pattern, length, m_Program, error);
    m_Captures.assign(GetSubexpCount(), tCapture());
    return m_Compiled;
}

bool CSqRegex::GetSubexp(size_t index, size_t& start, size_t& stop) const
{
    if (index >= GetSubexpCount() || (index > 0 && m_Captures[index].m_Length == 0))
        return false;
    start = m_Captures[index].m_Begin;
    stop = start + m_Captures[index].m_Length;
    return true;
}

void CSqRegex::Start(const char* begin, const char* subjectStart, const char* end)
{
    m_GaveUp = false;
    m_Captures.assign(GetSubexpCount(), tCapture());
    m_Base = begin;
    m_Start = subjectStart;
    m_End = end;
    m_Steps = 0;
    m_Depth = 0;
}

bool CSqRegex::Match(const char* begin, const char* end)
{
    if (!m_Compiled)
        return false;
    Start(begin, begin, end);
    m_NextGroup = 0;
    return MatchNode(m_Program.m_Root, begin, kRegexNoNode) == end && !m_GaveUp;
}

bool CSqRegex::Search(const char* begin, const char* end, const char* from)
{
    if (!m_Compiled || from < begin || from >= end)
        return false; // the empty subject holds no match, not even an empty one
    Start(begin, from, end);
    for (const char* at = from; at != end && !m_GaveUp; ++at)
    {
        m_NextGroup = 0;
        if (MatchNode(m_Program.m_Root, at, kRegexNoNode))
            return true;
    }
    return false;
}

const char* CSqRegex::MatchNode(int32_t index, const char* at, int32_t next)
{
    if (m_GaveUp)
        return nullptr;
    if (++m_Steps > m_StepLimit || m_Depth >= kRegexMaxDepth)
    {
        m_GaveUp = true;
        return nullptr;
    }
    const tRegexNode& node = m_Program.m_Nodes[size_t(index)];
    const unsigned char c = at < m_End ? static_cast<unsigned char>(*at) : 0;
    switch (node.m_Op)
    {
    case REGEXOP_CHAR:
        return at < m_End && c == node.m_Char ? at + 1 : nullptr;
    case REGEXOP_ANY:
        return at < m_End ? at + 1 : nullptr;
    case REGEXOP_CLASS:
        return at < m_End && m_Program.m_Sets[node.m_Index][c] ? at + 1 : nullptr;
    case REGEXOP_BEGIN:
        return at == m_Start ? at : nullptr;
    case REGEXOP_END:
        return at == m_End ? at : nullptr;
    case REGEXOP_WORDBOUNDARY:
    case REGEXOP_NOTWORDBOUNDARY:
        return IsAtWordBoundary(at, m_Start, m_End) == (node.m_Op == REGEXOP_WORDBOUNDARY) ? at : nullptr;
    case REGEXOP_BALANCED:
        return MatchBalanced(node, at);
    default:
        break;
    }
    ++m_Depth;
    const char* stop = node.m_Op == REGEXOP_GROUP         ? MatchGroup(node, at, next)
                       : node.m_Op == REGEXOP_ALTERNATION ? MatchAlternation(node, at)
                                                          : MatchRepeat(node, at, next);
    --m_Depth;
    return stop;
}

// A group captures only when the match reaches it in group order: entering a group counts it
// off, so a group entered again (by a closure or a look-ahead) keeps what it captured first, and
// one that fails captures nothing.
const char* CSqRegex::MatchGroup(const tRegexNode& node, const char* at, int32_t next)
{
    tCapture* capture = nullptr;
    if (node.m_Index == m_NextGroup) // the whole match is group 0
    {
        capture = &m_Captures[m_NextGroup++];
        capture->m_Begin = size_t(at - m_Base);
    }
    const size_t groupsAfter = m_NextGroup;
    for (int32_t child = node.m_Left; child != kRegexNoNode; child = m_Program.m_Nodes[size_t(child)].m_Next)
    {
        const int32_t following = m_Program.m_Nodes[size_t(child)].m_Next;
        at = MatchNode(child, at, following != kRegexNoNode ? following : next);
        if (!at)
        {
            if (capture)
                *capture = tCapture();
            return nullptr;
        }
    }
    m_NextGroup = groupsAfter;
    if (capture)
        capture->m_Length = size_t(at - m_Base) - capture->m_Begin;
    return at;
}

// Each branch is a chain matched on its own, without look-ahead past it.
const char* CSqRegex::MatchAlternation(const tRegexNode& node, const char* at)
{
    for (int32_t branch : {node.m_Left, node.m_Right})
    {
        const char* cursor = at;
        for (int32_t part = branch; cursor; part = m_Program.m_Nodes[size_t(part)].m_Next)
        {
            if (part == kRegexNoNode)
                return cursor;
            cursor = MatchNode(part, cursor, kRegexNoNode);
        }
    }
    return nullptr;
}

// Repeats the body while it matches, up to the maximum, but stops as soon as it has its minimum
// and the node after it (unless that is itself an optional closure) matches where it stands.
const char* CSqRegex::MatchRepeat(const tRegexNode& node, const char* at, int32_t next)
{
    const auto& nodes = m_Program.m_Nodes;
    const int32_t stop = node.m_Next != kRegexNoNode ? node.m_Next : next;
    int32_t afterStop = kRegexNoNode;
    bool lookAhead = false;
    if (stop != kRegexNoNode)
    {
        const tRegexNode& stopNode = nodes[size_t(stop)];
        lookAhead = stopNode.m_Op != REGEXOP_REPEAT || stopNode.m_Min != 0;
        if (stopNode.m_Next != kRegexNoNode)
            afterStop = stopNode.m_Next;
        else if (next != kRegexNoNode)
            afterStop = nodes[size_t(next)].m_Next;
    }
    const size_t limit = node.m_Max == kRegexUnbounded ? kUnboundedRepeatLimit : node.m_Max;
    size_t count = 0;
    const char* good = at;
    while (count < limit)
    {
        at = MatchNode(node.m_Left, at, stop);
        if (!at)
            break;
        ++count;
        good = at;
        if (lookAhead && MatchNode(stop, at, afterStop) && count >= node.m_Min)
            break;
        if (at >= m_End)
            break;
    }
    return count >= node.m_Min && !m_GaveUp ? good : nullptr;
}

const char* CSqRegex::MatchBalanced(const tRegexNode& node, const char* at) const
{
    if (at >= m_End || static_cast<unsigned char>(*at) != node.m_Char)
        return nullptr;
    size_t depth = 1;
    while (++at < m_End)
    {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == node.m_Close)
        {
            if (--depth == 0)
                return at + 1;
        }
        else if (c == node.m_Char)
            ++depth;
    }
    return nullptr; // the subject ends out of balance
}
