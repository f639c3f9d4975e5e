#include "Squirrel/stdlib/Regex.h"

#include "Squirrel/stdlib/RegexParser.h"

namespace
{
constexpr size_t kUnset = SIZE_MAX;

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

// A pending step of the walk through the non-consuming instructions: explore a program counter,
// or put a capture slot back once everything reached through a SAVE has been explored.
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

bool CSqRegex::HasBalancedThread(const tThreadList& list, uint32_t pc, size_t depth) const
{
    const size_t slotCount = SlotCount();
    const size_t counter = GetSubexpCount() * 2 + m_Program.m_Code[pc].m_Arg;
    for (size_t i = 0; i < list.m_Pcs.size(); ++i)
        if (list.m_Pcs[i] == pc && list.m_Slots[i * slotCount + counter] == depth)
            return true;
    return false;
}

bool CSqRegex::Compile(const char* pattern, size_t length, const char*& error)
{
    CSqRegexParser parser;
    m_Compiled = parser.Parse(pattern, length, m_Program, error);
    m_Captures.assign(SlotCount(), kUnset);
    FindStartBytes();
    return m_Compiled;
}

// Walks every path from the start through the instructions that consume nothing. Assertions are
// passed as if they held, which can only add bytes to the set.
void CSqRegex::FindStartBytes()
{
    m_StartBytes.reset();
    m_CanSkip = m_Compiled;
    const auto& code = m_Program.m_Code;
    std::vector<bool> seen(code.size(), false);
    std::vector<uint32_t> pending;
    if (!code.empty())
        pending.push_back(0);
    while (!pending.empty())
    {
        const uint32_t pc = pending.back();
        pending.pop_back();
        if (seen[pc])
            continue;
        seen[pc] = true;
        const tRegexInstruction& op = code[pc];
        switch (op.m_Op)
        {
        case REGEXOP_CHAR:
            m_StartBytes.set(op.m_Char);
            break;
        case REGEXOP_CLASS:
            m_StartBytes |= m_Program.m_Sets[op.m_Arg];
            break;
        case REGEXOP_BALANCED:
            m_StartBytes.set(op.m_Char);
            break;
        case REGEXOP_ANY:
            m_StartBytes.set();
            break;
        case REGEXOP_MATCH:
            m_CanSkip = false; // the empty string matches: every position is a start
            break;
        case REGEXOP_JUMP:
            pending.push_back(op.m_Arg);
            break;
        case REGEXOP_SPLIT:
            pending.push_back(op.m_Arg);
            pending.push_back(op.m_Arg2);
            break;
        default: // SAVE and the assertions
            pending.push_back(pc + 1);
            break;
        }
    }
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
    m_GaveUp = false;
    if (!m_Compiled || from < begin || from > end)
        return false;
    const auto& code = m_Program.m_Code;
    const size_t slotCount = SlotCount();
    std::vector<uint32_t> marks(code.size(), 0); // generation that last visited each instruction
    uint32_t generation = 1;
    std::vector<size_t> work(slotCount, kUnset);
    std::vector<tFrame> stack(code.size() + 1); // each instruction entered pushes at most one frame
    tThreadList current, next;
    std::vector<size_t> best;
    size_t steps = 0; // also keeps `generation` far from wrapping around

    // Adds the thread at pc with the slots in `work`, following jumps, splits and assertions in
    // priority order; an instruction already reached at this position is not entered again. The
    // stack holds the lower-priority sides of splits and the slot values to put back.
    auto addThread = [&](tThreadList& list, uint32_t pc, const char* at)
    {
        size_t depth = 0;
        for (;;)
        {
            bool alive = true;
            // A balanced match is entered again at another nesting depth: threads there differ by
            // their counter, and only those with the same counter are duplicates.
            while (alive && (marks[pc] != generation || code[pc].m_Op == REGEXOP_BALANCED))
            {
                marks[pc] = generation;
                const tRegexInstruction& op = code[pc];
                switch (op.m_Op)
                {
                case REGEXOP_JUMP:
                    pc = op.m_Arg;
                    break;
                case REGEXOP_SPLIT:
                    stack[depth++] = tFrame{false, op.m_Arg2, 0};
                    pc = op.m_Arg;
                    break;
                case REGEXOP_SAVE:
                    stack[depth++] = tFrame{true, op.m_Arg, work[op.m_Arg]};
                    work[op.m_Arg] = static_cast<size_t>(at - begin);
                    ++pc;
                    break;
                case REGEXOP_BEGIN:
                    alive = at == begin;
                    ++pc;
                    break;
                case REGEXOP_END:
                    alive = at == end;
                    ++pc;
                    break;
                case REGEXOP_WORDBOUNDARY:
                case REGEXOP_NOTWORDBOUNDARY:
                    alive = IsAtWordBoundary(at, begin, end) == (op.m_Op == REGEXOP_WORDBOUNDARY);
                    ++pc;
                    break;
                case REGEXOP_BALANCED:
                    if (!HasBalancedThread(list, pc, work[GetSubexpCount() * 2 + op.m_Arg]))
                    {
                        list.m_Pcs.push_back(pc);
                        list.m_Slots.insert(list.m_Slots.end(), work.begin(), work.end());
                    }
                    alive = false;
                    break;
                default: // consuming instructions and MATCH wait in the list
                    list.m_Pcs.push_back(pc);
                    list.m_Slots.insert(list.m_Slots.end(), work.begin(), work.end());
                    alive = false;
                    break;
                }
            }
            for (;;)
            {
                if (depth == 0)
                    return;
                const tFrame frame = stack[--depth];
                if (!frame.m_Restore)
                {
                    pc = frame.m_Target;
                    break;
                }
                work[frame.m_Target] = frame.m_Value;
            }
        }
    };

    for (const char* at = from;; ++at)
    {
        if (current.m_Pcs.empty() && best.empty() && !whole && m_CanSkip)
        {
            while (at != end && !m_StartBytes[static_cast<unsigned char>(*at)])
                ++at;
            if (at == end)
                break; // no match can begin here or later
        }
        // A search tries every start but the end of the subject, as the reference's does.
        if (best.empty() && (whole ? at == from : at != end))
        {
            std::fill(work.begin(), work.end(), kUnset);
            addThread(current, 0, at); // a new start ranks below every thread already running
        }
        if (current.m_Pcs.empty() && (whole || !best.empty() || at == end))
            break; // nothing alive and no new start to come
        steps += current.m_Pcs.size() + 1;
        if (steps > m_StepLimit)
        {
            m_GaveUp = true;
            return false;
        }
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
            if (op.m_Op == REGEXOP_BALANCED)
            { // stays on the instruction, counting nesting in its slot, until the opening byte is balanced
                const size_t counter = GetSubexpCount() * 2 + op.m_Arg;
                size_t depth = slots[counter];
                if (depth == kUnset && c != op.m_Char)
                    continue;
                if (depth == kUnset)
                    depth = 1;
                else if (c == op.m_Arg2)
                    --depth;
                else if (c == op.m_Char)
                    ++depth;
                work.assign(slots, slots + slotCount);
                work[counter] = depth == 0 ? kUnset : depth;
                addThread(next, current.m_Pcs[i] + (depth == 0 ? 1 : 0), at + 1);
                continue;
            }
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
