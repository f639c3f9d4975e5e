#include "Squirrel/stdlib/Regex.h"

#include "Squirrel/stdlib/RegexParser.h"

namespace
{
constexpr size_t kUnset = SIZE_MAX;

bool IsWordByte(char byte)
{
    const unsigned char c = static_cast<unsigned char>(byte);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsAtWordBoundary(const char* at, const char* begin, const char* end)
{
    const bool wordBefore = at > begin && IsWordByte(at[-1]);
    const bool wordAfter = at < end && IsWordByte(*at);
    return wordBefore != wordAfter;
}

// One step of the walk through the non-consuming instructions: explore a program counter, or
// put a capture slot back once everything reached through a SAVE has been explored.
struct tFrame
{
    bool m_Restore;
    uint32_t m_Target; // program counter, or slot when restoring
    size_t m_Value;    // the slot's earlier value when restoring
};
} // namespace

// The threads alive at one position, in priority order, each with its capture slots.
struct CSqRegex::tThreadList
{
    std::vector<uint32_t> m_Pcs;
    std::vector<size_t> m_Slots; // m_Pcs.size() * slot count

    void Clear()
    {
        m_Pcs.clear();
        m_Slots.clear();
    }
};

bool CSqRegex::Compile(const char* pattern, size_t length, const char*& error)
{
    CSqRegexParser parser;
    m_Compiled = parser.Parse(pattern, length, m_Program, error);
    m_Captures.assign(GetSubexpCount() * 2, kUnset);
    return m_Compiled;
}

bool CSqRegex::Match(const char* begin, const char* end)
{
    return Run(begin, end, begin, true);
}

bool CSqRegex::Search(const char* begin, const char* end, const char* from)
{
    return Run(begin, end, from, false);
}

bool CSqRegex::GetSubexp(size_t index, size_t& start, size_t& stop) const
{
    if (index >= GetSubexpCount() || m_Captures[index * 2] == kUnset || m_Captures[index * 2 + 1] == kUnset)
        return false;
    start = m_Captures[index * 2];
    stop = m_Captures[index * 2 + 1];
    return true;
}

bool CSqRegex::Run(const char* begin, const char* end, const char* from, bool whole)
{
    if (!m_Compiled || from < begin || from > end)
        return false;
    const auto& code = m_Program.m_Code;
    const size_t slotCount = GetSubexpCount() * 2;
    std::vector<uint32_t> marks(code.size(), 0); // generation that last visited each instruction
    uint32_t generation = 1;
    std::vector<size_t> work(slotCount, kUnset);
    std::vector<tFrame> stack;
    tThreadList current, next;
    std::vector<size_t> best;

    // Adds the thread at pc with the slots in `work`, following jumps, splits and assertions in
    // priority order; an instruction already reached at this position is not entered again.
    auto addThread = [&](tThreadList& list, uint32_t startPc, const char* at)
    {
        stack.push_back(tFrame{false, startPc, 0});
        while (!stack.empty())
        {
            const tFrame frame = stack.back();
            stack.pop_back();
            if (frame.m_Restore)
            {
                work[frame.m_Target] = frame.m_Value;
                continue;
            }
            const uint32_t pc = frame.m_Target;
            if (marks[pc] == generation)
                continue;
            marks[pc] = generation;
            const tRegexInstruction& op = code[pc];
            switch (op.m_Op)
            {
            case REGEXOP_JUMP:
                stack.push_back(tFrame{false, op.m_Arg, 0});
                break;
            case REGEXOP_SPLIT:
                stack.push_back(tFrame{false, op.m_Arg2, 0});
                stack.push_back(tFrame{false, op.m_Arg, 0}); // popped first: preferred
                break;
            case REGEXOP_SAVE:
                stack.push_back(tFrame{true, op.m_Arg, work[op.m_Arg]});
                work[op.m_Arg] = static_cast<size_t>(at - begin);
                stack.push_back(tFrame{false, pc + 1, 0});
                break;
            case REGEXOP_BEGIN:
                if (at == begin)
                    stack.push_back(tFrame{false, pc + 1, 0});
                break;
            case REGEXOP_END:
                if (at == end)
                    stack.push_back(tFrame{false, pc + 1, 0});
                break;
            case REGEXOP_WORDBOUNDARY:
            case REGEXOP_NOTWORDBOUNDARY:
                if (IsAtWordBoundary(at, begin, end) == (op.m_Op == REGEXOP_WORDBOUNDARY))
                    stack.push_back(tFrame{false, pc + 1, 0});
                break;
            default: // consuming instructions and MATCH wait in the list
                list.m_Pcs.push_back(pc);
                list.m_Slots.insert(list.m_Slots.end(), work.begin(), work.end());
                break;
            }
        }
    };

    for (const char* at = from;; ++at)
    {
        if (best.empty() && (at == from || !whole))
        {
            std::fill(work.begin(), work.end(), kUnset);
            addThread(current, 0, at); // a new start ranks below every thread already running
        }
        if (current.m_Pcs.empty() && (whole || !best.empty() || at == end))
            break; // nothing alive and no new start to come
        ++generation;
        next.Clear();
        for (size_t i = 0; i < current.m_Pcs.size(); ++i)
        {
            const tRegexInstruction& op = code[current.m_Pcs[i]];
            const size_t* slots = &current.m_Slots[i * slotCount];
            if (op.m_Op == REGEXOP_MATCH)
            {
                if (whole && at != end)
                    continue;
                best.assign(slots, slots + slotCount);
                break; // the threads after this one have lower priority
            }
            if (at == end)
                continue;
            const unsigned char c = static_cast<unsigned char>(*at);
            const bool accepted = op.m_Op == REGEXOP_ANY || (op.m_Op == REGEXOP_CHAR && op.m_Char == c) ||
                                  (op.m_Op == REGEXOP_CLASS && m_Program.m_Sets[op.m_Arg][c]);
            if (accepted)
            {
                work.assign(slots, slots + slotCount);
                addThread(next, current.m_Pcs[i] + 1, at + 1);
            }
        }
        std::swap(current, next);
        if (at == end)
            break;
    }
    if (best.empty())
        return false;
    m_Captures = best;
    return true;
}
