// Parsing a regular expression's text into the node chains the matcher walks.
#include "Squirrel/stdlib/RegexParser.h"

#include <algorithm>

namespace
{
// Compiles a pattern in two passes. The recursive-descent parser turns the text into a tree of
// tNode (alternation, then sequence, then repeat, then atom), and along the way it numbers
// capturing groups and stores character sets in the program. Emit then walks the tree and appends
// tRegexNode entries to program.m_Nodes, linking each sequence into a chain through m_Next and
// placing each body before the node that holds it. Fail keeps only the first message, and each
// parse step hands nullptr back up so the whole parse unwinds. Limits on nesting, branches, repeat
// counts, groups and nodes bound what one pattern can cost.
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
    // The kinds up to this one index kLeafOps, so their order must match that table; a new leaf
    // kind needs its op at the same position there.
    NODE_BALANCED,
    NODE_SEQUENCE,
    NODE_ALTERNATION,
    NODE_GROUP,
    NODE_REPEAT,
};

// The node each leaf kind of the syntax tree becomes.
constexpr eRegexOp kLeafOps[] = {REGEXOP_CHAR,    REGEXOP_CHAR, REGEXOP_ANY,          REGEXOP_CLASS,
                                 REGEXOP_BEGIN,   REGEXOP_END,  REGEXOP_WORDBOUNDARY, REGEXOP_NOTWORDBOUNDARY,
                                 REGEXOP_BALANCED};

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
    // Covers space and the bytes tab, newline, vertical tab, form feed and carriage return (9 to
    // 13).
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsHex(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsControl(int c)
{
    // Bytes 128 to 255 count as neither control nor punctuation, so they fall outside every
    // predefined set and inside every negated one.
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
    // OR-ing 0x20 folds an ASCII upper-case letter onto its lower case, so 'D' and 'd' both reach
    // the IsDigit case.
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
    // Every one of the 256 byte values is tested, so the bitset is complete before any negation.
    for (int c = 0; c < 256; ++c)
        set[c] = test(c);
    // Upper case negates, e.g. \D is all 256 bytes minus '0' to '9', which is 246 bytes.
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

// One node of the syntax tree, owning its children. m_Char holds a literal byte or the opening
// byte of a balanced match, and m_Min and m_Max hold repeat bounds.
struct CSqRegexParser::tNode
{
    eNodeKind m_Kind = NODE_EMPTY;
    uint8_t m_Char = 0;
    uint32_t m_Index = 0; // set index, group number or the closing byte of a balanced match
    uint32_t m_Min = 0;
    uint32_t m_Max = 0;
    // In source order for sequences and alternations; a group or repeat has exactly one child.
    std::vector<NodePtr> m_Children;

    explicit tNode(eNodeKind kind) : m_Kind(kind) {}
};

bool CSqRegexParser::Parse(const char* pattern, size_t length, tRegexProgram& program, const char*& error)
{
    // Starts from an empty program so that group counts and sets from an earlier pattern cannot
    // carry over.
    program = tRegexProgram();
    // The parse and emit methods reach the program through this pointer, so it must be set before
    // ParseAlternation runs.
    m_Program = &program;
    m_Cursor = pattern;
    m_End = pattern + length;
    m_Error = nullptr;

    // A null root means Fail has already recorded a message.
    NodePtr root = ParseAlternation(0);
    if (root && m_Cursor != m_End)
        Fail("unexpected character"); // a stray ')': the only way the top level stops early
    // Groups are counted during parsing but checked only here, once the whole pattern has been
    // read.
    if (!m_Error && program.m_GroupCount > kRegexMaxGroups)
        Fail("too many groups");
    if (!m_Error)
    {
        // For an empty pattern, or one that is only an empty branch, body is kRegexNoNode and the
        // root group has no body.
        const int32_t body = Emit(*root);
        // Appended after everything else, so m_Root is always the last node index.
        program.m_Root = AddNode(REGEXOP_GROUP);
        program.m_Nodes[program.m_Root].m_Left = body;
        // This count includes the root group.
        if (program.m_Nodes.size() > kRegexMaxNodes)
            Fail("expression too big");
    }
    if (m_Error)
    {
        error = m_Error;
        // Cleared again so a failed compile never leaves partly filled nodes or sets behind.
        program = tRegexProgram();
        return false;
    }
    return true;
}

bool CSqRegexParser::Fail(const char* message)
{
    // Later failures, often echoes of the first one as the parse unwinds, cannot overwrite the
    // first message.
    if (!m_Error)
        m_Error = message;
    // Returns false so that bool-returning steps can write "return Fail(...)".
    return false;
}

CSqRegexParser::NodePtr CSqRegexParser::ParseAlternation(size_t depth)
{
    // depth grows only by one for each '(' (see ParseAtom), so at most kRegexMaxNesting groups can
    // nest; one more fails.
    if (depth > kRegexMaxNesting)
    {
        Fail("expression nested too deeply");
        return nullptr;
    }
    NodePtr first = ParseSequence(depth);
    // A single branch is returned as its sequence, with no alternation node around it.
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
        if (alternation->m_Children.size() > kRegexMaxNodes)
        { // each branch is one level of nesting when emitted and matched
            Fail("expression too big");
            return nullptr;
        }
    }
    return alternation;
}

CSqRegexParser::NodePtr CSqRegexParser::ParseSequence(size_t depth)
{
    auto sequence = std::make_unique<tNode>(NODE_SEQUENCE);
    if (m_Cursor != m_End && *m_Cursor == '^') // an anchor only where a branch starts, a plain byte elsewhere
    {
        ++m_Cursor;
        sequence->m_Children.push_back(std::make_unique<tNode>(NODE_BEGIN));
    }
    // Stops before '|' or ')' and leaves them for the caller. An empty branch, such as the second
    // one in "a|", gives a sequence with no children.
    while (m_Cursor != m_End && *m_Cursor != '|' && *m_Cursor != ')')
    {
        // ParseAtom reads without checking the end; the loop condition guarantees a byte is there.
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

// Takes the atom and returns it unchanged when no closure follows. On error the atom is destroyed
// along with the nullptr result.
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
        max = kRegexUnbounded;
        ++m_Cursor;
        break;
    case '+':
        min = 1;
        max = kRegexUnbounded;
        ++m_Cursor;
        break;
    case '?':
        min = 0;
        max = 1;
        ++m_Cursor;
        break;
    case '{':
        ++m_Cursor;
        // A digit must come first, so "{,3}" fails with "number expected".
        if (!ParseNumber(min))
            return nullptr;
        // "{n}" means exactly n times: min and max are equal.
        max = min;
        if (m_Cursor != m_End && *m_Cursor == ',')
        {
            ++m_Cursor;
            max = kRegexUnbounded;
            // "{2,}" stays unbounded because '}' follows the comma; "{2,5}" reads 5 as max.
            if (m_Cursor != m_End && *m_Cursor != '}' && !ParseNumber(max))
                return nullptr;
        }
        if (m_Cursor == m_End || *m_Cursor != '}')
        {
            Fail(", or } expected");
            return nullptr;
        }
        ++m_Cursor;
        // For example, "{5,2}" is rejected.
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
    // The limit is checked after each digit, so value never grows past 10009 before the check
    // fails, and it cannot wrap. For "1001" the values run 1, 10, 100, 1001, and the last one
    // fails; "1000" is accepted.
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
    // Precondition: the cursor is not at the end. ParseSequence's loop ensures this, and ')' and
    // '|' never reach here because that loop stops on them.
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
        // "(?:" opens a non-capturing group.
        if (m_End - m_Cursor >= 2 && m_Cursor[0] == '?' && m_Cursor[1] == ':')
        {
            capture = false;
            m_Cursor += 2;
        }
        // Numbers are assigned when a group opens, starting at 1 and before its contents are
        // parsed. For "(a(b))(c)" the groups get 1, 2 and 3 from left to right.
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
        auto node = std::make_unique<tNode>(NODE_GROUP);
        // Non-capturing groups are marked kRegexNoCapture rather than 0.
        node->m_Index = capture ? group : kRegexNoCapture;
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
        // \m needs two more bytes: the opening byte and then the closing byte.
        if (m_End - m_Cursor < 2)
        {
            Fail("balanced chars expected");
            return nullptr;
        }
        auto node = std::make_unique<tNode>(NODE_BALANCED);
        node->m_Char = static_cast<uint8_t>(*m_Cursor++);
        // The closing byte is kept in m_Index; Emit copies it to m_Close.
        node->m_Index = static_cast<uint8_t>(*m_Cursor++);
        // For example, "\m((" is rejected, since a byte cannot balance itself.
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
    // Any other escaped byte stands for itself after translation: "\." gives '.' and "\n" gives a
    // newline.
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
    // "[]" and "[^]" are rejected, so an unescaped ']' can never be the first member.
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
        // '-' forms a range only when a byte other than ']' follows it. "[a-]" holds 'a' and '-',
        // while "[a-z]" sets bytes 97 to 122.
        if (m_End - m_Cursor >= 2 && m_Cursor[0] == '-' && m_Cursor[1] != ']')
        {
            ++m_Cursor;
            int high = -1;
            tRegexSet unused;
            if (!ParseSetMember(unused, high))
                return nullptr;
            // A predefined set used as the upper end leaves high at -1, so "[a-\d]" fails here as
            // an invalid range.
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
    // The pattern ended before the closing ']'.
    if (m_Cursor == m_End)
    {
        Fail("letter expected");
        return nullptr;
    }
    ++m_Cursor;
    // Negation is applied after all members are added, so "[^\d]" also contains bytes 128 to 255.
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
    // Precondition: the cursor is not at the end, which ParseSet's loop guarantees.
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
    // The cast through uint8_t maps bytes 128 to 255 to non-negative values, so the result is a
    // valid bitset index.
    single = static_cast<uint8_t>(c);
    return true;
}

uint32_t CSqRegexParser::AddSet(const tRegexSet& set)
{
    auto& sets = m_Program->m_Sets;
    // Equal sets share one index, e.g. "\d[0-9]" stores a single set. Indices stay stable because
    // sets are only ever appended.
    auto found = std::find(sets.begin(), sets.end(), set);
    if (found != sets.end())
        return static_cast<uint32_t>(found - sets.begin());
    sets.push_back(set);
    return static_cast<uint32_t>(sets.size() - 1);
}

int32_t CSqRegexParser::AddNode(eRegexOp op)
{
    tRegexNode node;
    node.m_Op = op;
    m_Program->m_Nodes.push_back(node);
    // Returns an index rather than a reference, because a later push_back may move the elements.
    return static_cast<int32_t>(m_Program->m_Nodes.size() - 1);
}

// Emits node and returns the first node of its chain (kRegexNoNode for an empty sequence). A
// sequence is a chain; an alternation of n branches is a chain of one node whose right side
// holds the alternation of the remaining branches; closures and groups hold their body.
int32_t CSqRegexParser::Emit(const tNode& node)
{
    // The reference to the vector stays valid, but references to its elements do not, so every
    // write below indexes again after the recursive calls.
    auto& nodes = m_Program->m_Nodes;
    switch (node.m_Kind)
    {
    case NODE_EMPTY:
        return kRegexNoNode;
    case NODE_SEQUENCE:
    {
        int32_t first = kRegexNoNode, last = kRegexNoNode;
        for (const auto& child : node.m_Children)
        {
            const int32_t index = Emit(*child);
            // The first child's index becomes the chain head, and each later child is linked from
            // the one before it. For "ab", with a = 0 and b = 1, nodes[0].m_Next = 1 and the
            // result is 0.
            if (last == kRegexNoNode)
                first = index;
            else
                nodes[last].m_Next = index;
            last = index;
        }
        return first;
    }
    case NODE_ALTERNATION:
        return EmitAlternation(node, 0);
    case NODE_GROUP:
    case NODE_REPEAT:
    {
        // The body is emitted first, so its nodes come before the group or repeat node that holds
        // them.
        const int32_t body = Emit(*node.m_Children[0]);
        const int32_t index = AddNode(node.m_Kind == NODE_GROUP ? REGEXOP_GROUP : REGEXOP_REPEAT);
        nodes[index].m_Left = body;
        // All three fields are copied for both kinds; a group carries 0 bounds and a repeat
        // carries index 0.
        nodes[index].m_Index = node.m_Index;
        nodes[index].m_Min = node.m_Min;
        nodes[index].m_Max = node.m_Max;
        return index;
    }
    default:
        break;
    }
    const int32_t index = AddNode(kLeafOps[node.m_Kind]);
    nodes[index].m_Char = node.m_Char;
    // Each leaf op reads the field it needs: a balanced match reads m_Close and a class reads
    // m_Index.
    nodes[index].m_Close = static_cast<uint8_t>(node.m_Index);
    nodes[index].m_Index = node.m_Index;
    return index;
}

int32_t CSqRegexParser::EmitAlternation(const tNode& node, size_t from)
{
    // Builds a right-nested chain. For "a|b|c", a = 0, b = 1 and c = 2, then ALT(b, c) = 3 and
    // ALT(a, 3) = 4, which is returned. At least two children are needed, and ParseAlternation
    // builds an alternation only after a '|'. Recursion depth equals the branch count, which is
    // bounded at parse time.
    const int32_t left = Emit(*node.m_Children[from]);
    const int32_t right =
        from + 2 == node.m_Children.size() ? Emit(*node.m_Children[from + 1]) : EmitAlternation(node, from + 1);
    const int32_t index = AddNode(REGEXOP_ALTERNATION);
    m_Program->m_Nodes[index].m_Left = left;
    m_Program->m_Nodes[index].m_Right = right;
    return index;
}
