#include "Squirrel/stdlib/RegexParser.h"

#include <algorithm>

namespace
{
enum eNodeKind
{
    NODE_EMPTY,
    NODE_CHAR,
    NODE_ANY,
    NODE_SET,
    NODE_BEGIN,
    NODE_END,
    NODE_WORDBOUNDARY,
    NODE_NOTWORDBOUNDARY,
    NODE_BALANCED,
    NODE_SEQUENCE,
    NODE_ALTERNATION,
    NODE_GROUP,
    NODE_REPEAT,
};

constexpr uint32_t kUnbounded = UINT32_MAX;

// ASCII only, so that matching never depends on the process locale.
bool IsLower(int c)
{
    return c >= 'a' && c <= 'z';
}
bool IsUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}
bool IsAlpha(int c)
{
    return IsLower(c) || IsUpper(c);
}
bool IsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsHex(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsControl(int c)
{
    return c < 32 || c == 127;
}
bool IsPunct(int c)
{
    return c > 32 && c < 127 && !IsAlpha(c) && !IsDigit(c);
}
bool IsWord(int c)
{
    return IsAlpha(c) || IsDigit(c) || c == '_';
}

// Fills set for a predefined-set letter (\w, \D ...); false when the letter names none.
bool GetPredefinedSet(char letter, tRegexSet& set)
{
    bool (*test)(int) = nullptr;
    switch (letter | 0x20) // both cases share a test; the upper case negates it
    {
    case 'a':
        test = IsAlpha;
        break;
    case 'w':
        test = IsWord;
        break;
    case 's':
        test = IsSpace;
        break;
    case 'd':
        test = IsDigit;
        break;
    case 'x':
        test = IsHex;
        break;
    case 'c':
        test = IsControl;
        break;
    case 'p':
        test = IsPunct;
        break;
    default:
        break;
    }
    if (letter == 'l')
        test = IsLower;
    else if (letter == 'u')
        test = IsUpper;
    else if (letter == 'L' || letter == 'U')
        test = nullptr;
    if (!test)
        return false;
    set.reset();
    for (int c = 0; c < 256; ++c)
        set[c] = test(c);
    if (IsUpper(letter))
        set.flip();
    return true;
}

char TranslateEscape(char c)
{
    switch (c)
    {
    case 't':
        return '\t';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 'f':
        return '\f';
    default:
        return c; // quoting: the character stands for itself
    }
}
} // namespace

struct CSqRegexParser::tNode
{
    eNodeKind m_Kind = NODE_EMPTY;
    uint8_t m_Char = 0;
    uint32_t m_Index = 0; // set index, group number or the closing byte of a balanced match
    uint32_t m_Min = 0;
    uint32_t m_Max = 0;
    std::vector<NodePtr> m_Children;

    explicit tNode(eNodeKind kind) : m_Kind(kind) {}
};

bool CSqRegexParser::Parse(const char* pattern, size_t length, tRegexProgram& program, const char*& error)
{
    program = tRegexProgram();
    m_Program = &program;
    m_Cursor = pattern;
    m_End = pattern + length;
    m_Error = nullptr;

    NodePtr root = ParseAlternation(0);
    if (root && m_Cursor != m_End)
        Fail("unexpected character"); // a stray ')': the only way the top level stops early
    if (!m_Error && program.m_GroupCount > kRegexMaxGroups)
        Fail("too many groups");
    if (!m_Error && MeasureCode(*root) + 3 > kRegexMaxInstructions)
        Fail("expression too big");
    if (m_Error)
    {
        error = m_Error;
        program = tRegexProgram();
        return false;
    }
    program.m_Code.reserve(MeasureCode(*root) + 3);
    EmitOp(REGEXOP_SAVE, 0, 0);
    Emit(*root);
    EmitOp(REGEXOP_SAVE, 0, 1);
    EmitOp(REGEXOP_MATCH);
    return true;
}

bool CSqRegexParser::Fail(const char* message)
{
    if (!m_Error)
        m_Error = message;
    return false;
}

CSqRegexParser::NodePtr CSqRegexParser::ParseAlternation(size_t depth)
{
    if (depth > kRegexMaxNesting)
    {
        Fail("expression nested too deeply");
        return nullptr;
    }
    NodePtr first = ParseSequence(depth);
    if (!first || m_Cursor == m_End || *m_Cursor != '|')
        return first;
    auto alternation = std::make_unique<tNode>(NODE_ALTERNATION);
    alternation->m_Children.push_back(std::move(first));
    while (m_Cursor != m_End && *m_Cursor == '|')
    {
        ++m_Cursor;
        NodePtr next = ParseSequence(depth);
        if (!next)
            return nullptr;
        alternation->m_Children.push_back(std::move(next));
    }
    return alternation;
}

CSqRegexParser::NodePtr CSqRegexParser::ParseSequence(size_t depth)
{
    auto sequence = std::make_unique<tNode>(NODE_SEQUENCE);
    while (m_Cursor != m_End && *m_Cursor != '|' && *m_Cursor != ')')
    {
        NodePtr atom = ParseAtom(depth);
        if (!atom)
            return nullptr;
        atom = ParseRepeat(std::move(atom));
        if (!atom)
            return nullptr;
        sequence->m_Children.push_back(std::move(atom));
    }
    return sequence;
}

CSqRegexParser::NodePtr CSqRegexParser::ParseRepeat(NodePtr atom)
{
    if (m_Cursor == m_End)
        return atom;
    uint32_t min = 0;
    uint32_t max = 0;
    switch (*m_Cursor)
    {
    case '*':
        min = 0;
        max = kUnbounded;
        ++m_Cursor;
        break;
    case '+':
        min = 1;
        max = kUnbounded;
        ++m_Cursor;
        break;
    case '?':
        min = 0;
        max = 1;
        ++m_Cursor;
        break;
    case '{':
        ++m_Cursor;
        if (!ParseNumber(min))
            return nullptr;
        max = min;
        if (m_Cursor != m_End && *m_Cursor == ',')
        {
            ++m_Cursor;
            max = kUnbounded;
            if (m_Cursor != m_End && *m_Cursor != '}' && !ParseNumber(max))
                return nullptr;
        }
        if (m_Cursor == m_End || *m_Cursor != '}')
        {
            Fail(", or } expected");
            return nullptr;
        }
        ++m_Cursor;
        if (max < min)
        {
            Fail("invalid repeat range");
            return nullptr;
        }
        break;
    default:
        return atom;
    }
    if (m_Cursor != m_End && (*m_Cursor == '*' || *m_Cursor == '+' || *m_Cursor == '?' || *m_Cursor == '{'))
    {
        Fail("unexpected character"); // a closure cannot follow a closure
        return nullptr;
    }
    auto repeat = std::make_unique<tNode>(NODE_REPEAT);
    repeat->m_Min = min;
    repeat->m_Max = max;
    repeat->m_Children.push_back(std::move(atom));
    return repeat;
}

bool CSqRegexParser::ParseNumber(uint32_t& value)
{
    if (m_Cursor == m_End || !IsDigit(*m_Cursor))
        return Fail("number expected");
    value = 0;
    while (m_Cursor != m_End && IsDigit(*m_Cursor))
    {
        value = value * 10 + static_cast<uint32_t>(*m_Cursor++ - '0');
        if (value > kRegexMaxRepeat)
            return Fail("repeat count too big");
    }
    return true;
}

CSqRegexParser::NodePtr CSqRegexParser::ParseAtom(size_t depth)
{
    const char c = *m_Cursor++;
    switch (c)
    {
    case '(':
    {
        if (m_Cursor == m_End)
        {
            Fail("letter expected"); // the pattern ends where a group should start
            return nullptr;
        }
        bool capture = true;
        if (m_End - m_Cursor >= 2 && m_Cursor[0] == '?' && m_Cursor[1] == ':')
        {
            capture = false;
            m_Cursor += 2;
        }
        const uint32_t group = static_cast<uint32_t>(capture ? ++m_Program->m_GroupCount : 0);
        NodePtr inner = ParseAlternation(depth + 1);
        if (!inner)
            return nullptr;
        if (m_Cursor == m_End || *m_Cursor != ')')
        {
            Fail("expected paren");
            return nullptr;
        }
        ++m_Cursor;
        if (!capture)
            return inner;
        auto node = std::make_unique<tNode>(NODE_GROUP);
        node->m_Index = group;
        node->m_Children.push_back(std::move(inner));
        return node;
    }
    case '*':
    case '+':
    case '?':
    case '{':
        Fail("unexpected character"); // nothing to repeat
        return nullptr;
    case '[':
        return ParseSet();
    case '\\':
        return ParseEscape();
    case '.':
        return std::make_unique<tNode>(NODE_ANY);
    case '^':
        return std::make_unique<tNode>(NODE_BEGIN);
    case '$':
        return std::make_unique<tNode>(NODE_END);
    default:
    {
        auto node = std::make_unique<tNode>(NODE_CHAR);
        node->m_Char = static_cast<uint8_t>(c);
        return node;
    }
    }
}

CSqRegexParser::NodePtr CSqRegexParser::ParseEscape()
{
    if (m_Cursor == m_End)
    {
        Fail("letter expected for argument of escape sequence");
        return nullptr;
    }
    const char c = *m_Cursor++;
    if (c == 'b')
        return std::make_unique<tNode>(NODE_WORDBOUNDARY);
    if (c == 'B')
        return std::make_unique<tNode>(NODE_NOTWORDBOUNDARY);
    if (c == 'm')
    {
        if (m_End - m_Cursor < 2)
        {
            Fail("balanced chars expected");
            return nullptr;
        }
        auto node = std::make_unique<tNode>(NODE_BALANCED);
        node->m_Char = static_cast<uint8_t>(*m_Cursor++);
        node->m_Index = static_cast<uint8_t>(*m_Cursor++);
        if (node->m_Char == node->m_Index)
        {
            Fail("open/close char can't be the same");
            return nullptr;
        }
        return node;
    }
    tRegexSet set;
    if (GetPredefinedSet(c, set))
    {
        auto node = std::make_unique<tNode>(NODE_SET);
        node->m_Index = AddSet(set);
        return node;
    }
    auto node = std::make_unique<tNode>(NODE_CHAR);
    node->m_Char = static_cast<uint8_t>(TranslateEscape(c));
    return node;
}

CSqRegexParser::NodePtr CSqRegexParser::ParseSet()
{
    tRegexSet set;
    bool negate = false;
    if (m_Cursor != m_End && *m_Cursor == '^')
    {
        negate = true;
        ++m_Cursor;
    }
    if (m_Cursor != m_End && *m_Cursor == ']')
    {
        Fail("empty class");
        return nullptr;
    }
    while (m_Cursor != m_End && *m_Cursor != ']')
    {
        int low = -1;
        if (!ParseSetMember(set, low))
            return nullptr;
        if (low < 0)
            continue; // a predefined set, already added
        if (m_End - m_Cursor >= 2 && m_Cursor[0] == '-' && m_Cursor[1] != ']')
        {
            ++m_Cursor;
            int high = -1;
            tRegexSet unused;
            if (!ParseSetMember(unused, high))
                return nullptr;
            if (high < low)
            {
                Fail("invalid range");
                return nullptr;
            }
            for (int c = low; c <= high; ++c)
                set[c] = true;
        }
        else
            set[low] = true;
    }
    if (m_Cursor == m_End)
    {
        Fail("letter expected");
        return nullptr;
    }
    ++m_Cursor;
    if (negate)
        set.flip();
    auto node = std::make_unique<tNode>(NODE_SET);
    node->m_Index = AddSet(set);
    return node;
}

// Reads one member of a [...] set: a single byte goes to single, a predefined set is merged
// into set (single stays -1).
bool CSqRegexParser::ParseSetMember(tRegexSet& set, int& single)
{
    char c = *m_Cursor++;
    if (c == '\\')
    {
        if (m_Cursor == m_End)
            return Fail("letter expected");
        c = *m_Cursor++;
        tRegexSet predefined;
        if (GetPredefinedSet(c, predefined))
        {
            set |= predefined;
            single = -1;
            return true;
        }
        c = TranslateEscape(c);
    }
    single = static_cast<uint8_t>(c);
    return true;
}

uint32_t CSqRegexParser::AddSet(const tRegexSet& set)
{
    auto& sets = m_Program->m_Sets;
    auto found = std::find(sets.begin(), sets.end(), set);
    if (found != sets.end())
        return static_cast<uint32_t>(found - sets.begin());
    sets.push_back(set);
    return static_cast<uint32_t>(sets.size() - 1);
}

// The number of instructions Emit produces for node, saturated just above the limit so that
// nested repeats cannot overflow.
size_t CSqRegexParser::MeasureCode(const tNode& node) const
{
    const size_t cap = kRegexMaxInstructions + 1;
    size_t total = 0;
    switch (node.m_Kind)
    {
    case NODE_EMPTY:
        return 0;
    case NODE_SEQUENCE:
        for (const auto& child : node.m_Children)
            total = std::min(cap, total + MeasureCode(*child));
        return total;
    case NODE_ALTERNATION:
        for (const auto& child : node.m_Children)
            total = std::min(cap, total + MeasureCode(*child) + 2); // a split and a jump per branch
        return total;
    case NODE_GROUP:
        return std::min(cap, MeasureCode(*node.m_Children[0]) + 2);
    case NODE_REPEAT:
    {
        const size_t body = MeasureCode(*node.m_Children[0]);
        total = std::min<size_t>(cap, size_t(node.m_Min) * body);
        if (node.m_Max == kUnbounded)
            return std::min(cap, total + body + 2);
        return std::min(cap, total + size_t(node.m_Max - node.m_Min) * (body + 1));
    }
    default:
        return 1;
    }
}

void CSqRegexParser::EmitOp(eRegexOp op, uint8_t ch, uint32_t arg, uint32_t arg2)
{
    m_Program->m_Code.push_back(tRegexInstruction{op, ch, arg, arg2});
}

void CSqRegexParser::Emit(const tNode& node)
{
    auto& code = m_Program->m_Code;
    switch (node.m_Kind)
    {
    case NODE_EMPTY:
        break;
    case NODE_CHAR:
        EmitOp(REGEXOP_CHAR, node.m_Char);
        break;
    case NODE_ANY:
        EmitOp(REGEXOP_ANY);
        break;
    case NODE_SET:
        EmitOp(REGEXOP_CLASS, 0, node.m_Index);
        break;
    case NODE_BEGIN:
        EmitOp(REGEXOP_BEGIN);
        break;
    case NODE_END:
        EmitOp(REGEXOP_END);
        break;
    case NODE_WORDBOUNDARY:
        EmitOp(REGEXOP_WORDBOUNDARY);
        break;
    case NODE_NOTWORDBOUNDARY:
        EmitOp(REGEXOP_NOTWORDBOUNDARY);
        break;
    case NODE_BALANCED: // each copy (a repeat emits several) counts its own nesting
        EmitOp(REGEXOP_BALANCED, node.m_Char, uint32_t(m_Program->m_CounterCount++), node.m_Index);
        break;
    case NODE_SEQUENCE:
        for (const auto& child : node.m_Children)
            Emit(*child);
        break;
    case NODE_GROUP:
        EmitOp(REGEXOP_SAVE, 0, node.m_Index * 2);
        Emit(*node.m_Children[0]);
        EmitOp(REGEXOP_SAVE, 0, node.m_Index * 2 + 1);
        break;
    case NODE_ALTERNATION:
    {
        std::vector<size_t> jumps; // patched to the end once it is known
        for (size_t i = 0; i < node.m_Children.size(); ++i)
        {
            const bool last = i + 1 == node.m_Children.size();
            const size_t split = code.size();
            if (!last)
                EmitOp(REGEXOP_SPLIT, 0, static_cast<uint32_t>(split + 1));
            Emit(*node.m_Children[i]);
            if (!last)
            {
                jumps.push_back(code.size());
                EmitOp(REGEXOP_JUMP);
                code[split].m_Arg2 = static_cast<uint32_t>(code.size());
            }
        }
        for (size_t jump : jumps)
            code[jump].m_Arg = static_cast<uint32_t>(code.size());
        break;
    }
    case NODE_REPEAT:
        EmitRepeat(node);
        break;
    }
}

// x{n,m} becomes n copies of x followed by m-n optional copies that all skip to the end;
// x{n,} becomes n copies followed by a loop.
void CSqRegexParser::EmitRepeat(const tNode& node)
{
    auto& code = m_Program->m_Code;
    const tNode& body = *node.m_Children[0];
    for (uint32_t i = 0; i < node.m_Min; ++i)
        Emit(body);
    if (node.m_Max == kUnbounded)
    {
        const size_t loop = code.size();
        EmitOp(REGEXOP_SPLIT, 0, static_cast<uint32_t>(loop + 1));
        Emit(body);
        EmitOp(REGEXOP_JUMP, 0, static_cast<uint32_t>(loop));
        code[loop].m_Arg2 = static_cast<uint32_t>(code.size());
        return;
    }
    std::vector<size_t> splits;
    for (uint32_t i = node.m_Min; i < node.m_Max; ++i)
    {
        splits.push_back(code.size());
        EmitOp(REGEXOP_SPLIT, 0, static_cast<uint32_t>(code.size() + 1));
        Emit(body);
    }
    for (size_t split : splits)
        code[split].m_Arg2 = static_cast<uint32_t>(code.size());
}
