// Function state of the compiler: emits instructions into the prototype being built, with the
// peephole folds that keep loops and arithmetic short, and tracks locals, outers and literals.
#include "SqCompiler.h"

namespace
{

// Picks the opcodes that EmitJumpIfFalse may fold into a conditional jump. OP_CMP3 is left out
// because its result is an integer, not a boolean.
bool IsComparison(SQOpcode op)
{
    return op == OP_LT || op == OP_LE || op == OP_GT || op == OP_GE || op == OP_EQ || op == OP_NE;
}
} // namespace

// The debug-info flag is copied from the shared state here, so changing it later does not affect a
// prototype that is already being built.
SQFuncState::SQFuncState(SQSharedState* ss, SQFuncState* parent) : m_ss(ss), m_parent(parent)
{
    m_proto = new SQFunctionProto();
    m_protoObj = SQObjectPtr(OT_FUNCPROTO, m_proto);
    m_proto->m_debugInfo = ss->m_debugInfo;
}

// Note the parameter order (op, b, a, c). The operands are narrowed to their field widths: a to 8
// bits, c to 16 and b to 32. One line entry is pushed per instruction, which keeps m_lines
// parallel to m_code for GetLine. The result is the pc of the new instruction.
SQInteger SQFuncState::Emit(SQOpcode op, SQInteger b, SQInteger a, SQInteger c)
{
    SQInstruction i;
    i.op = op;
    i.a = uint8_t(a);
    i.c = uint16_t(c);
    i.b = int32_t(b);
    m_proto->m_code.push_back(i);
    m_proto->m_lines.push_back(int32_t(m_line));
    return SQInteger(m_proto->m_code.size()) - 1;
}

void SQFuncState::MarkStatement()
{
    if (!m_proto->m_debugInfo || m_line == m_lastStatementLine)
        return;
    m_lastStatementLine = m_line;
    std::vector<std::pair<int32_t, int32_t>>& starts = m_proto->m_lineStarts;
    // A statement that emitted nothing shares its start with the next one, which wins.
    if (!starts.empty() && starts.back().first == int32_t(Pc()))
        starts.pop_back();
    starts.emplace_back(int32_t(Pc()), int32_t(m_line));
}

// Instead of emitting OP_POP, this asks the last instruction not to leave its result behind.
// Setters get a=1, increments get bit 4 and OP_ARITHLOCAL gets c=1. The interpreter handlers read
// these flags as "pop" or "push nothing". If a jump landed on the pop, the path arriving by that
// jump would still need it.
void SQFuncState::EmitPop()
{
    // Folding is only sound when no jump lands between the last instruction and the pop.
    if (!m_proto->m_code.empty() && m_lastTarget < Pc())
    {
        SQInstruction& last = m_proto->m_code.back();
        // An operand already at 1 means an earlier pop was folded here. A second pop concerns a
        // different value, so it must be emitted.
        if ((last.op == OP_SETLOCAL || last.op == OP_SETOUTER || last.op == OP_SET || last.op == OP_SETK ||
             last.op == OP_NEWSLOT) &&
            last.a == 0)
        {
            last.a = 1;
            return;
        }
        if (last.op == OP_INCLOCAL || last.op == OP_INCOUTER)
        {
            last.a |= 4;
            return;
        }
        if (last.op == OP_ARITHLOCAL && last.c == 0)
        {
            last.c = 1;
            return;
        }
    }
    Emit(OP_POP);
}

// When the right operand was just loaded with OP_LOADINT, the load itself is rewritten and keeps
// the constant in b. For example, `x + 3` becomes one OP_ADDI with b=3.
void SQFuncState::EmitBinary(SQOpcode op)
{
    if ((op == OP_ADD || op == OP_SUB) && !m_proto->m_code.empty() && m_lastTarget < Pc() &&
        m_proto->m_code.back().op == OP_LOADINT)
    {
        m_proto->m_code.back().op = op == OP_ADD ? OP_ADDI : OP_SUBI;
        return;
    }
    // OP_ARITHI keeps the original opcode in a. The interpreter's fast path handles DIV and MOD
    // only for a positive constant and leaves the rest to Arith.
    if ((op == OP_MUL || op == OP_DIV || op == OP_MOD) && !m_proto->m_code.empty() && m_lastTarget < Pc() &&
        m_proto->m_code.back().op == OP_LOADINT)
    {
        m_proto->m_code.back().op = OP_ARITHI;
        m_proto->m_code.back().a = uint8_t(op);
        return;
    }
    Emit(op);
}

SQInteger SQFuncState::EmitJumpIfFalse()
{
    // `local op constant`, the usual loop test, becomes one instruction; the constant's load stays
    // behind it as its operand.
    std::vector<SQInstruction>& code = m_proto->m_code;
    size_t n = code.size();
    // Three conditions must hold: no jump may land on the load or the comparison, and the local's
    // slot must fit the 16-bit c field it moves into. For example, `i < 10` (GETLOCAL i, LOADINT
    // 10, LT) becomes JCMPL with a=LT and c=i, followed by the untouched LOADINT 10.
    if (n >= 3 && m_lastTarget < Pc() - 2 && IsComparison(code[n - 1].op) && code[n - 3].op == OP_GETLOCAL &&
        code[n - 3].b <= 0xFFFF && (code[n - 2].op == OP_LOADINT || code[n - 2].op == OP_LOADK))
    {
        SQInstruction& test = code[n - 3];
        test.c = uint16_t(test.b);
        test.a = uint8_t(code[n - 1].op);
        test.op = OP_JCMPL;
        test.b = 0;
        code.pop_back();
        m_proto->m_lines.pop_back();
        NoteTarget(Pc()); // nothing may fold into the operand word
        // After the pop, the JCMPL sits two instructions before the current pc.
        return Pc() - 2;
    }
    // A lone comparison becomes OP_JCMP with the comparison opcode kept in a. It pops both
    // operands and jumps when the test fails.
    if (!m_proto->m_code.empty() && m_lastTarget < Pc() && IsComparison(m_proto->m_code.back().op))
    {
        SQInstruction& last = m_proto->m_code.back();
        last.a = uint8_t(last.op);
        last.op = OP_JCMP;
        return Pc() - 1;
    }
    return Emit(OP_JZ);
}

// When the loop test was folded into an OP_JCMPL at testPc, a copy of it is appended at the bottom
// with the jump sense flipped. Each iteration then runs one test instead of a jump back plus a
// test. The copy jumps to jz+2, the first body instruction, while the test holds.
void SQFuncState::EmitLoopBack(SQInteger testPc, SQInteger jz, SQInteger stepStart)
{
    std::vector<SQInstruction>& code = m_proto->m_code;
    if (jz == testPc && code[size_t(jz)].op == OP_JCMPL)
    {
        SQInteger bodyStart = jz + 2; // past the test and its operand word
        SQInstruction test = code[size_t(jz)];
        test.a |= kJumpWhenTrue;
        test.b = int32_t(bodyStart);
        // A step that is just `i++` (or `i--`) of the tested local: one instruction does both, when
        // they report the same line.
        const SQInstruction& last = code.back();
        // The fused instruction reports the test's line. For that reason the step must be exactly
        // one instruction, with its result discarded (bit 4) and on the same line, so that hooks
        // see the same lines as before.
        if (Pc() - 1 == stepStart && m_lastTarget < Pc() && last.op == OP_INCLOCAL && (last.a & 4) &&
            last.b == test.c && m_proto->m_lines.back() == m_proto->m_lines[size_t(jz)])
        {
            test.op = OP_FORSTEP;
            if (last.a & 1)
                test.a |= kStepDown;
            code.pop_back();
            m_proto->m_lines.pop_back();
        }
        // The initializer list copies both instructions before the loop runs. The push_back calls
        // can therefore reallocate code without invalidating what is being appended. Both copies
        // take the test's source line.
        for (SQInstruction ins : {test, code[size_t(jz) + 1]})
        {
            code.push_back(ins);
            m_proto->m_lines.push_back(m_proto->m_lines[size_t(jz)]);
        }
        // The body start is now reached by a jump, so no later fold may merge an instruction
        // across it.
        NoteTarget(bodyStart);
        NoteTarget(Pc()); // nothing may fold into the operand word
        return;
    }
    // General case: jump back to the test and mark it as a jump target, which blocks folds across
    // it.
    Emit(OP_JMP, testPc);
    NoteTarget(testPc);
}

// Literals are deduplicated by type plus raw payload bits. For example, integer 5 used twice gets
// one slot, while 0.0 and -0.0 differ in bits and get two.
SQInteger SQFuncState::Literal(const SQObject& o)
{
    auto key = std::make_pair(int(o._type), o._unVal.raw);
    auto it = m_literalIndex.find(key);
    if (it != m_literalIndex.end())
        return it->second;
    SQInteger idx = SQInteger(m_proto->m_literals.size());
    m_proto->m_literals.push_back(SQObjectPtr(o));
    m_literalIndex[key] = idx;
    return idx;
}

SQInteger SQFuncState::StringLiteral(const std::string& s)
{
    SQObjectPtr str = MakeString(m_ss->NewString(s.data(), SQInteger(s.size())));
    return Literal(str);
}

// m_stackSize is the high-water mark of m_depth and only ever grows.
void SQFuncState::Push(SQInteger n)
{
    m_depth += n;
    if (m_depth > m_proto->m_stackSize)
        m_proto->m_stackSize = m_depth;
}

// A local's index in m_locals is its stack slot, and CloseLocals records it as such. The start pc
// marks where its debug range begins.
SQInteger SQFuncState::DeclareLocal(const SQObjectPtr& name)
{
    m_locals.push_back(Local{name, SQInteger(m_proto->m_code.size())});
    return SQInteger(m_locals.size()) - 1;
}

// The search runs from the newest entry, so an inner declaration shadows an outer one with the
// same name.
SQInteger SQFuncState::FindLocal(const SQObject& name) const
{
    for (SQInteger i = SQInteger(m_locals.size()) - 1; i >= 0; --i)
        if (RawEqual(m_locals[size_t(i)].m_name, name))
            return i;
    return -1;
}

// Returns the index in this function's outer list, or -1 at the top level when no enclosing
// function knows the name. A parent local is captured directly (m_fromLocal true, with its slot).
// Otherwise the parent's own outer is captured, which adds entries along the whole chain.
// OP_CLOSURE reads m_fromLocal the same way.
SQInteger SQFuncState::FindOuter(const SQObject& name)
{
    std::vector<SQOuterVarInfo>& outers = m_proto->m_outers;
    for (size_t i = 0; i < outers.size(); ++i)
        if (RawEqual(outers[i].m_name, name))
            return SQInteger(i);
    if (!m_parent)
        return -1;
    SQInteger slot = m_parent->FindLocal(name);
    if (slot >= 0)
    {
        outers.push_back(SQOuterVarInfo{SQObjectPtr(name), true, slot});
        return SQInteger(outers.size()) - 1;
    }
    SQInteger idx = m_parent->FindOuter(name);
    if (idx < 0)
        return -1;
    outers.push_back(SQOuterVarInfo{SQObjectPtr(name), false, idx});
    return SQInteger(outers.size()) - 1;
}

// When count is at or above the current number of locals, nothing happens. Otherwise each dropped
// local gets a debug record ending at the current pc, and the depth shrinks by the number dropped.
void SQFuncState::CloseLocals(SQInteger count, bool emit)
{
    SQInteger n = SQInteger(m_locals.size()) - count;
    if (n <= 0)
        return;
    if (emit)
        Emit(OP_POPN, n);
    for (SQInteger i = count; i < SQInteger(m_locals.size()); ++i)
    {
        const Local& l = m_locals[size_t(i)];
        m_proto->m_locals.push_back(SQLocalVarInfo{l.m_name, i, l.m_startPc, Pc()});
    }
    m_locals.resize(size_t(count));
    m_depth -= n;
}
