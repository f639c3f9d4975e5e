// Compiler: expressions, operators and names.
#include "SqCompiler.h"

namespace
{
// Bounds how deeply AssignExp and prefix operators in Unary may recurse; each level increments
// m_nesting on entry and decrements it on the way out.
constexpr SQInteger kMaxExpressionNesting = 200;
}

// Parses a full expression and leaves its value as exactly one tracked slot on the stack.
void SQCompiler::Expression()
{
    Exp e = AssignExp();
    Resolve(e);
}

// Every value but the last is popped, so `(a, b, c)` leaves only c's value.
void SQCompiler::CommaExpression()
{
    Expression();
    while (Token() == ',')
    {
        Lex();
        m_fs->EmitPop();
        m_fs->Pop();
        Expression();
    }
}

// Turns a deferred reference into a value on the stack. Local, Outer and Global push a new slot.
// FieldK replaces the container with its member, leaving depth unchanged. Field consumes container
// and key and leaves one value, so depth drops by one. Clearing m_base makes a resolved `base.x`
// behave like any other value.
void SQCompiler::Resolve(Exp& e)
{
    switch (e.m_kind)
    {
    case EKind::Value:
        break;
    case EKind::Local:
        m_fs->Emit(OP_GETLOCAL, e.m_index);
        m_fs->Push();
        break;
    case EKind::Outer:
        m_fs->Emit(OP_GETOUTER, e.m_index);
        m_fs->Push();
        break;
    case EKind::Global:
        m_fs->Emit(OP_GETGLOBAL, e.m_index);
        m_fs->Push();
        break;
    case EKind::FieldK:
        m_fs->Emit(OP_GETK, e.m_index);
        break;
    case EKind::Field:
        m_fs->Emit(OP_GET);
        m_fs->Pop();
        break;
    }
    e.m_kind = EKind::Value;
    e.m_base = false;
}

// Stores the top value into the reference and leaves that value as the expression's result. FieldK
// also drops the container beneath it, and Field drops both container and key.
void SQCompiler::EmitStore(Exp& e)
{
    switch (e.m_kind)
    {
    case EKind::Local:
        m_fs->Emit(OP_SETLOCAL, e.m_index);
        break;
    case EKind::Outer:
        m_fs->Emit(OP_SETOUTER, e.m_index);
        break;
    case EKind::Global:
        m_fs->Emit(OP_SETGLOBAL, e.m_index);
        break;
    case EKind::FieldK:
        m_fs->Emit(OP_SETK, e.m_index);
        m_fs->Pop();
        break;
    case EKind::Field:
        m_fs->Emit(OP_SET);
        m_fs->Pop(2);
        break;
    case EKind::Value:
        Error("can't assign expression");
    }
    e.m_kind = EKind::Value;
}

// Assignment is right-associative: `a = b = 1` recurses for the right side, so `b = 1` is stored
// first and its value is then stored into a.
SQCompiler::Exp SQCompiler::AssignExp()
{
    if (++m_nesting > kMaxExpressionNesting)
        Error("expression nested too deeply");
    Exp e = TernaryExp();
    switch (Token())
    {
    case '=':
    {
        // A Value is already on the stack and has no place to store into.
        if (e.m_kind == EKind::Value)
            Error("can't assign expression");
        Lex();
        Exp rhs = AssignExp();
        Resolve(rhs);
        EmitStore(e);
        break;
    }
    // `<-` creates a slot. Only member or bare-name targets are allowed, since a local already has
    // its slot.
    case TK_NEWSLOT:
    {
        Lex();
        if (e.m_kind != EKind::FieldK && e.m_kind != EKind::Field && e.m_kind != EKind::Global)
        { // reported after the value, where the stock compiler reports it
            AssignExp();
            Error("can't 'create' a local slot");
        }
        // After this the stack holds container and key. NEWSLOT takes them together with the
        // value, and Pop(2) leaves one slot as the result.
        PushSlotKey(e, "can't 'create' a local slot");
        Exp rhs = AssignExp();
        Resolve(rhs);
        m_fs->Emit(OP_NEWSLOT);
        m_fs->Pop(2);
        e.m_kind = EKind::Value;
        break;
    }
    case TK_PLUSEQ:
        Lex();
        CompoundAssign(e, OP_ADD);
        break;
    case TK_MINUSEQ:
        Lex();
        CompoundAssign(e, OP_SUB);
        break;
    case TK_MULEQ:
        Lex();
        CompoundAssign(e, OP_MUL);
        break;
    case TK_DIVEQ:
        Lex();
        CompoundAssign(e, OP_DIV);
        break;
    case TK_MODEQ:
        Lex();
        CompoundAssign(e, OP_MOD);
        break;
    default:
        break;
    }
    --m_nesting;
    return e;
}

// Arranges container and key on the stack for NEWSLOT or DELETE. For FieldK the container is
// already there, so only the key constant is pushed. A bare name pushes `this` and the name. For
// Field both are already present. Any other kind raises the given message.
void SQCompiler::PushSlotKey(const Exp& e, const char* error)
{
    if (e.m_kind == EKind::FieldK)
    {
        m_fs->Emit(OP_LOADK, e.m_index);
        m_fs->Push();
    }
    else if (e.m_kind == EKind::Global)
    { // a bare name creates or deletes its slot in `this`
        m_fs->Emit(OP_GETLOCAL, 0);
        m_fs->Emit(OP_LOADK, e.m_index);
        m_fs->Push(2);
    }
    else if (e.m_kind != EKind::Field)
    {
        Error(error);
    }
}

// For a local, ARITHLOCAL combines the right side into the register directly. For members, the
// container (and key) are duplicated first, so reading the current value consumes the copies and
// the originals remain for the store. Tracing `t.x += 2`: t, then t t, then t t.x, then t t.x 2,
// then t (t.x+2), and SETK leaves the sum.
void SQCompiler::CompoundAssign(Exp& e, SQOpcode op)
{
    if (e.m_kind == EKind::Local)
    { // the local is read after the right side, as a register VM would
        Exp rhs = AssignExp();
        Resolve(rhs);
        m_fs->Emit(OP_ARITHLOCAL, e.m_index, op);
        e.m_kind = EKind::Value;
        return;
    }
    if (e.m_kind == EKind::Value)
        Error("can't assign expression");
    if (e.m_kind == EKind::FieldK)
    { // keep the container for the store
        m_fs->Emit(OP_DUP);
        m_fs->Push();
    }
    else if (e.m_kind == EKind::Field)
    { // keep the container and the key for the store
        m_fs->Emit(OP_DUP2);
        m_fs->Push(2);
    }
    Exp current = e;
    Resolve(current);
    Exp rhs = AssignExp();
    Resolve(rhs);
    m_fs->Emit(op);
    m_fs->Pop();
    EmitStore(e);
}

void SQCompiler::EmitIncDec(Exp& e, bool decrement, bool postfix)
{
    // Bit 0 marks decrement and bit 1 marks postfix, so `x--` gives 3 and `++x` gives 0.
    SQInteger flags = (decrement ? 1 : 0) | (postfix ? 2 : 0);
    switch (e.m_kind)
    {
    case EKind::Local:
        m_fs->Emit(OP_INCLOCAL, e.m_index, flags);
        m_fs->Push();
        break;
    case EKind::Outer:
        m_fs->Emit(OP_INCOUTER, e.m_index, flags);
        m_fs->Push();
        break;
    case EKind::FieldK:
        m_fs->Emit(OP_INCK, e.m_index, flags);
        break;
    case EKind::Field:
        m_fs->Emit(OP_INC, 0, flags);
        m_fs->Pop();
        break;
    // A global has no increment opcode, so it is read, adjusted with ADDI and written back.
    case EKind::Global:
        m_fs->Emit(OP_GETGLOBAL, e.m_index);
        m_fs->Push();
        // For postfix the DUP keeps the old value under the incremented one. The POP after the
        // store then drops the new value, leaving the old one as the result.
        if (postfix)
        {
            m_fs->Emit(OP_DUP);
            m_fs->Push();
        }
        m_fs->Emit(OP_ADDI, decrement ? -1 : 1);
        m_fs->Emit(OP_SETGLOBAL, e.m_index);
        if (postfix)
        {
            m_fs->Emit(OP_POP);
            m_fs->Pop();
        }
        break;
    case EKind::Value:
        Error("can't '++' or '--' an expression");
    }
    e.m_kind = EKind::Value;
}

// Compiles `c ? a : b` as a conditional jump over the first branch and an unconditional jump over
// the second. Both jumps are patched to the current pc once their targets are compiled. The result
// is always a Value.
SQCompiler::Exp SQCompiler::TernaryExp()
{
    Exp e = LogicalOr();
    if (Token() != '?')
        return e;
    Resolve(e);
    Lex();
    SQInteger jz = m_fs->EmitJumpIfFalse();
    // The conditional jump is counted as consuming the condition.
    m_fs->Pop();
    Expression();
    SQInteger jmp = m_fs->Emit(OP_JMP);
    // Only one branch runs at run time, so the first branch's slot is uncounted before compiling
    // the second, which pushes into the same slot.
    m_fs->Pop();
    m_fs->Patch(jz, m_fs->Pc());
    Expect(':');
    Expression();
    m_fs->Patch(jmp, m_fs->Pc());
    return Exp();
}

// The OR jump is patched to just past the right operand, so when it jumps the left value stands as
// the result. Otherwise the right operand's value takes its place, which is why the left slot is
// uncounted before it. Recursing on the right operand makes chains nest to the right.
SQCompiler::Exp SQCompiler::LogicalOr()
{
    Exp e = LogicalAnd();
    while (Token() == TK_OR)
    {
        Resolve(e);
        Lex();
        SQInteger j = m_fs->Emit(OP_OR);
        m_fs->Pop();
        Exp r = LogicalOr();
        Resolve(r);
        m_fs->Patch(j, m_fs->Pc());
    }
    return e;
}

// Mirrors LogicalOr for `&&`, with AND jumping past the right operand when the left value decides
// the result.
SQCompiler::Exp SQCompiler::LogicalAnd()
{
    Exp e = BitOr();
    while (Token() == TK_AND)
    {
        Resolve(e);
        Lex();
        SQInteger j = m_fs->Emit(OP_AND);
        m_fs->Pop();
        Exp r = LogicalAnd();
        Resolve(r);
        m_fs->Patch(j, m_fs->Pc());
    }
    return e;
}

// One left-associative binary level: `Next` parses the operands, `ops` maps tokens to opcodes.
#define SQ_BINARY_LEVEL(Name, Next, ...)                                                                               \
    SQCompiler::Exp SQCompiler::Name()                                                                                 \
    {                                                                                                                  \
        Exp e = Next();                                                                                                \
        for (;;)                                                                                                       \
        {                                                                                                              \
            static const std::pair<SQInteger, SQOpcode> ops[] = {__VA_ARGS__};                                         \
            SQOpcode op = OP_COUNT;                                                                                    \
            for (const auto& o : ops)                                                                                  \
                if (o.first == Token())                                                                                \
                    op = o.second;                                                                                     \
            if (op == OP_COUNT)                                                                                        \
                return e;                                                                                              \
            Resolve(e);                                                                                                \
            Lex();                                                                                                     \
            Exp r = Next();                                                                                            \
            Resolve(r);                                                                                                \
            m_fs->EmitBinary(op);                                                                                      \
            m_fs->Pop();                                                                                               \
        }                                                                                                              \
    }

// Precedence rises down this list, from `|` up to `*` `/` `%`, each level parsing its operands
// with the next one. So `1 + 2 * 3` multiplies inside Multiplicative before Additive adds.
// OP_COUNT in the macro means the current token is not one of this level's operators. Each binary
// opcode turns two values into one, hence the single Pop.
SQ_BINARY_LEVEL(BitOr, BitXor, {'|', OP_BOR})
SQ_BINARY_LEVEL(BitXor, BitAnd, {'^', OP_BXOR})
SQ_BINARY_LEVEL(BitAnd, Equality, {'&', OP_BAND})
SQ_BINARY_LEVEL(Equality, Comparison, {TK_EQ, OP_EQ}, {TK_NE, OP_NE}, {TK_3WAYSCMP, OP_CMP3})
SQ_BINARY_LEVEL(Comparison, Shift, {'<', OP_LT}, {'>', OP_GT}, {TK_LE, OP_LE}, {TK_GE, OP_GE}, {TK_IN, OP_IN},
                {TK_INSTANCEOF, OP_INSTANCEOF})
SQ_BINARY_LEVEL(Shift, Additive, {TK_SHIFTL, OP_SHL}, {TK_SHIFTR, OP_SHR}, {TK_USHIFTR, OP_USHR})
SQ_BINARY_LEVEL(Additive, Multiplicative, {'+', OP_ADD}, {'-', OP_SUB})
SQ_BINARY_LEVEL(Multiplicative, Unary, {'*', OP_MUL}, {'/', OP_DIV}, {'%', OP_MOD})

#undef SQ_BINARY_LEVEL

SQCompiler::Exp SQCompiler::Unary()
{
    // Parses prefix operators. Literal negation is folded into a constant, ++/-- and delete get
    // their own code, and every other operator recurses into Unary and then applies its opcode.
    SQOpcode op = OP_COUNT;
    switch (Token())
    {
    // Minus directly before a numeric literal loads the negated constant, and postfix operators
    // still apply to it through Prefixed2.
    case '-':
        Lex();
        if (Token() == TK_INTEGER)
        {
            // Negating on uint64_t wraps modulo 2^64 instead of overflowing a signed value, so
            // even the most negative integer comes out right.
            LoadInteger(SQInteger(0ull - uint64_t(m_lex.m_integer)));
            Lex();
            return Prefixed2(Exp());
        }
        if (Token() == TK_FLOAT)
        {
            LoadConstant(SQObjectPtr(-m_lex.m_float));
            Lex();
            return Prefixed2(Exp());
        }
        op = OP_NEG;
        break;
    case '!':
        op = OP_NOT;
        break;
    case '~':
        op = OP_BNOT;
        break;
    case TK_TYPEOF:
        op = OP_TYPEOF;
        break;
    case TK_CLONE:
        op = OP_CLONE;
        break;
    case TK_RESUME:
        op = OP_RESUME;
        break;
    case TK_PLUSPLUS:
    case TK_MINUSMINUS:
    {
        bool dec = Token() == TK_MINUSMINUS;
        Lex();
        Exp e = Prefixed();
        EmitIncDec(e, dec, false);
        return e;
    }
    // PushSlotKey leaves container and key. DELETE turns them into one value, so one slot is
    // popped.
    case TK_DELETE:
    {
        Lex();
        Exp e = Prefixed();
        // Locals and outer locals have no removable slot.
        if (e.m_kind == EKind::Local || e.m_kind == EKind::Outer)
            Error("cannot delete an (outer) local");
        PushSlotKey(e, "can't delete an expression");
        m_fs->Emit(OP_DELETE);
        m_fs->Pop();
        return Exp();
    }
    default:
        return Prefixed();
    }
    // The '-' token was already consumed in its case; every other operator is still the current
    // token.
    if (op != OP_NEG)
        Lex();
    // Chains like `!!!!x` count against the same nesting limit as nested assignments.
    if (++m_nesting > kMaxExpressionNesting)
        Error("expression nested too deeply");
    Exp e = Unary();
    --m_nesting;
    Resolve(e);
    // A unary opcode replaces its operand in place, so the stack depth is unchanged.
    m_fs->Emit(op);
    return Exp();
}

// A primary expression followed by its chain of postfix operators.
SQCompiler::Exp SQCompiler::Prefixed()
{
    return Prefixed2(Primary());
}

// Applies member access, indexing, calls and postfix ++/-- to the left operand until another token
// appears. m_base is carried through member steps so that a call on `base.f` passes the current
// `this` as receiver rather than the base object.
SQCompiler::Exp SQCompiler::Prefixed2(Exp e)
{
    for (;;)
    {
        switch (Token())
        {
        // The container is resolved first. The member itself stays a deferred FieldK reference, so
        // it can still become an assignment, increment or call target.
        case '.':
        {
            Lex();
            bool isBase = e.m_base;
            Resolve(e);
            std::string name = ExpectMemberName();
            e.m_kind = EKind::FieldK;
            e.m_index = m_fs->StringLiteral(name);
            e.m_base = isBase;
            break;
        }
        case '[':
        {
            // A `[` on a new line ends the expression, so it is not read as indexing the previous
            // line's value.
            if (m_lex.m_newlineBefore)
                return e;
            Lex();
            bool isBase = e.m_base;
            Resolve(e);
            Expression();
            Expect(']');
            e.m_kind = EKind::Field;
            e.m_base = isBase;
            break;
        }
        // Sets up callee and receiver on the stack. FieldK and Field use the container as `this`
        // (PREPCALLK/PREPCALL), base members use local 0 instead, a global is fetched with the
        // root-style `this` in one opcode, and any other value is called with the current `this`.
        case '(':
        {
            Lex();
            if (e.m_kind == EKind::FieldK)
            {
                if (e.m_base)
                {
                    m_fs->Emit(OP_GETK, e.m_index);
                    m_fs->Emit(OP_GETLOCAL, 0);
                }
                else
                {
                    m_fs->Emit(OP_PREPCALLK, e.m_index);
                }
                m_fs->Push();
            }
            else if (e.m_kind == EKind::Field)
            {
                if (e.m_base)
                {
                    m_fs->Emit(OP_GET);
                    m_fs->Emit(OP_GETLOCAL, 0);
                }
                else
                {
                    m_fs->Emit(OP_PREPCALL);
                }
            }
            else if (e.m_kind == EKind::Global)
            {
                m_fs->Emit(OP_GETGLOBALTHIS, e.m_index);
                m_fs->Push(2);
            }
            else
            {
                Resolve(e);
                m_fs->Emit(OP_GETLOCAL, 0);
                m_fs->Push();
            }
            // CALL consumes callee, receiver and n arguments and leaves one result. For `f(a, b)`,
            // four tracked slots become one, hence Pop(n + 1).
            SQInteger n = CallArguments(')');
            m_fs->Emit(OP_CALL, n);
            m_fs->Pop(n + 1);
            e = Exp();
            // A `{` on the same line right after a call starts a slot initializer, except inside
            // an `extends` clause, where it opens the class body.
            if (Token() == '{' && !m_lex.m_newlineBefore && !m_noInitializer)
                PostCallInitializer();
            break;
        }
        case TK_PLUSPLUS:
        case TK_MINUSMINUS:
        {
            // A ++ or -- on a new line belongs to the next statement, as in `a` followed by `++b`.
            if (m_lex.m_newlineBefore)
                return e;
            const bool decrement = Token() == TK_MINUSMINUS;
            Lex(); // errors report the position after the operator
            EmitIncDec(e, decrement, true);
            // Returns instead of looping, since the result of an increment is not itself postfixed
            // further.
            return e;
        }
        default:
            return e;
        }
    }
}

// Each entry duplicates the returned object, pushes a key (`[expr]` or a name) and a value, and
// stores them with SET. The POP and Pop(3) then drop the store's result and balance the three
// pushes.
void SQCompiler::PostCallInitializer()
{
    // `f() { a = 1, b = 2 }` sets slots of the returned object, which stays the value
    Lex();
    while (Token() != '}')
    {
        m_fs->Emit(OP_DUP);
        m_fs->Push();
        if (Token() == '[')
        {
            Lex();
            Expression();
            Expect(']');
        }
        else
        {
            std::string name = ExpectIdentifier();
            LoadString(name);
        }
        Expect('=');
        Expression();
        m_fs->Emit(OP_SET);
        m_fs->Emit(OP_POP);
        m_fs->Pop(3);
        if (Token() == ',')
            Lex();
    }
    Lex();
}

// Parses arguments up to `closing`, consumes it and returns how many were pushed. Since commas are
// optional, `f(1 2)` counts 2.
SQInteger SQCompiler::CallArguments(SQInteger closing)
{
    SQInteger n = 0;
    while (Token() != closing)
    {
        Expression();
        ++n;
        if (Token() == ',')
        { // commas between arguments are optional, but one must not end the list
            Lex();
            if (Token() == closing)
                Error(std::string("expression expected, found '") + SQLexer::TokenText(closing) + "'");
        }
    }
    Lex();
    return n;
}

void SQCompiler::LoadInteger(SQInteger i)
{
    // Values that fit in 32 bits go inline in the instruction; larger ones, such as 3000000000, go
    // to the literal pool.
    if (i >= INT32_MIN && i <= INT32_MAX)
        m_fs->Emit(OP_LOADINT, i);
    else
        m_fs->Emit(OP_LOADK, m_fs->Literal(SQObjectPtr(i)));
    m_fs->Push();
}

void SQCompiler::LoadString(const std::string& s)
{
    m_fs->Emit(OP_LOADK, m_fs->StringLiteral(s));
    m_fs->Push();
}

// Pushes one constant with the cheapest opcode for its type. Integers return early because
// LoadInteger records its own push.
void SQCompiler::LoadConstant(const SQObject& value)
{
    switch (value._type)
    {
    case OT_INTEGER:
        LoadInteger(_integer(value));
        return;
    case OT_NULL:
        m_fs->Emit(OP_LOADNULL);
        break;
    case OT_BOOL:
        m_fs->Emit(OP_LOADBOOL, 0, _integer(value) ? 1 : 0);
        break;
    default:
        m_fs->Emit(OP_LOADK, m_fs->Literal(value));
        break;
    }
    m_fs->Push();
}

// With no constants table yet, no name is a constant.
bool SQCompiler::LookupConstant(const std::string& name, SQObjectPtr& value)
{
    if (m_ss->m_consts._type != OT_TABLE)
        return false;
    SQObjectPtr key = MakeString(m_ss->NewString(name.data(), SQInteger(name.size())));
    return _table(m_ss->m_consts)->Get(key, value);
}

// Looks a name up in order: locals, then outer locals, then constants, then globals. A local
// therefore hides a constant of the same name. A constant is loaded at once and returned as a
// Value. `E.A` for an enum E is folded to A's value, while a bare enum name loads the whole table.
SQCompiler::Exp SQCompiler::Identifier(const std::string& name)
{
    SQObjectPtr key = MakeString(m_ss->NewString(name.data(), SQInteger(name.size())));
    Exp e;
    SQInteger idx = m_fs->FindLocal(key);
    if (idx >= 0)
    {
        e.m_kind = EKind::Local;
        e.m_index = idx;
        return e;
    }
    idx = m_fs->FindOuter(key);
    if (idx >= 0)
    {
        e.m_kind = EKind::Outer;
        e.m_index = idx;
        return e;
    }
    SQObjectPtr constant;
    if (LookupConstant(name, constant))
    {
        if (constant._type == OT_TABLE && Token() == '.')
        { // enum member, folded now
            Lex();
            std::string member = ExpectIdentifier();
            SQObjectPtr value;
            SQObjectPtr memberKey = MakeString(m_ss->NewString(member.data(), SQInteger(member.size())));
            if (!_table(constant)->Get(memberKey, value))
                Error("invalid constant [" + name + "." + member + "]");
            LoadConstant(value);
        }
        else
        {
            LoadConstant(constant);
        }
        return e;
    }
    e.m_kind = EKind::Global;
    // A global emits no code yet; only its name's literal index is kept until Resolve, EmitStore
    // or a call decides the access.
    e.m_index = m_fs->Literal(key);
    return e;
}

// Parses one operand. Literals, `this`, `base` and composite literals are pushed at once, while
// identifiers and `::name` return deferred references.
SQCompiler::Exp SQCompiler::Primary()
{
    Exp e;
    switch (Token())
    {
    case TK_STRING_LITERAL:
        LoadString(m_lex.m_string);
        Lex();
        break;
    case TK_INTEGER:
        LoadInteger(m_lex.m_integer);
        Lex();
        break;
    case TK_FLOAT:
        LoadConstant(SQObjectPtr(m_lex.m_float));
        Lex();
        break;
    case TK_TRUE:
    case TK_FALSE:
        m_fs->Emit(OP_LOADBOOL, 0, Token() == TK_TRUE ? 1 : 0);
        m_fs->Push();
        Lex();
        break;
    case TK_NULL:
        m_fs->Emit(OP_LOADNULL);
        m_fs->Push();
        Lex();
        break;
    case TK_LINE:
        LoadInteger(m_lex.m_line);
        Lex();
        break;
    case TK_FILE:
        LoadString(m_sourceName);
        Lex();
        break;
    case TK_IDENTIFIER:
    {
        std::string name = m_lex.m_string;
        Lex();
        return Identifier(name);
    }
    case TK_THIS:
        m_fs->Emit(OP_GETLOCAL, 0);
        m_fs->Push();
        Lex();
        break;
    case TK_BASE:
        m_fs->Emit(OP_GETBASE);
        m_fs->Push();
        Lex();
        // Marks the base object so later member calls in Prefixed2 pass `this` as receiver.
        e.m_base = true;
        break;
    case TK_DOUBLE_COLON:
    {
        // `::name` reads name from the root table.
        Lex();
        m_fs->Emit(OP_LOADROOT);
        m_fs->Push();
        e.m_kind = EKind::FieldK;
        e.m_index = m_fs->StringLiteral(ExpectIdentifier());
        break;
    }
    case '(':
    {
        Lex();
        CommaExpression();
        Expect(')');
        break;
    }
    case '[':
        ArrayLiteral();
        break;
    case '{':
        Lex();
        TableLiteral('}', false);
        break;
    case TK_FUNCTION:
        Lex();
        FunctionLiteral("", false);
        break;
    case '@':
        Lex();
        FunctionLiteral("", true);
        break;
    case TK_CLASS:
        Lex();
        ClassBody();
        break;
    // `rawcall(f, obj, args...)` takes callee and receiver as its first two arguments, so CALL
    // gets n - 2 real arguments. For `rawcall(f, t, 1)`, n is 3: CALL gets 1 and Pop(2) leaves one
    // result.
    case TK_RAWCALL:
    {
        Lex();
        Expect('(');
        SQInteger n = CallArguments(')');
        if (n < 2)
            Error("rawcall requires at least 2 parameters (callee and this)");
        m_fs->Emit(OP_CALL, n - 2);
        m_fs->Pop(n - 1);
        break;
    }
    default:
        Error("expression expected");
    }
    return e;
}
