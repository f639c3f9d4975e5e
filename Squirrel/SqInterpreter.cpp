// The interpreter loop: runs script frames from the top of the call stack until the frame that
// entered this loop (index `entryCalls`) returns. Script-to-script calls push frames here without
// recursing; native calls, metamethods and generators re-enter through Call/Execute.
#include "SqVM.h"

namespace
{

// This is the guard for the integer fast paths of the arithmetic and comparison handlers.
inline bool BothInt(const SQObject& a, const SQObject& b)
{
    return a._type == OT_INTEGER && b._type == OT_INTEGER;
}
// True when both operands are numeric. A mixed integer/float pair is computed in floating point.
inline bool BothNumeric(const SQObject& a, const SQObject& b)
{
    return (a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC);
}
// The slot of member `key` of an instance, for reading (fields and methods) or writing (fields
// only); null when the slow path must decide.
inline SQObjectPtr* InstanceMember(const SQObject& self, const SQObject& key, bool forWrite)
{
    // The member table maps a key to an integer: the index is held above the low two bits, and
    // kField picks fields over methods. For example, (3<<2) with kField set refers to m_values[3].
    // An out-of-range index, or a write to a method, returns null and leaves the decision to the
    // slow path.
    SQInstance* inst = _instance(self);
    const SQTable::Node* n = inst->m_class->m_members->Find(key);
    if (!n)
        return nullptr;
    SQInteger enc = _integer(n->val);
    size_t idx = size_t(enc >> 2);
    if (enc & SQClass::kField)
        return idx < inst->m_values.size() ? &inst->m_values[idx] : nullptr;
    if (forWrite || idx >= inst->m_class->m_methods.size())
        return nullptr;
    return &inst->m_class->m_methods[idx].m_val;
}

// Adding through unsigned 64-bit values makes overflow wrap instead of being undefined. For
// example, the largest integer plus 1 gives the smallest.
inline SQInteger WrapAdd(SQInteger a, SQInteger b)
{
    return SQInteger(uint64_t(a) + uint64_t(b));
}
inline SQInteger WrapSub(SQInteger a, SQInteger b)
{
    return SQInteger(uint64_t(a) - uint64_t(b));
}
inline SQInteger WrapMul(SQInteger a, SQInteger b)
{
    return SQInteger(uint64_t(a) * uint64_t(b));
}
// Returns -1, 0 or 1 on the same scale Compare uses, so the callers test both results the same way
// against zero.
inline SQInteger CompareIntegers(SQInteger x, SQInteger y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}
// Whether `x op y` holds, `op` being a comparison opcode.
inline bool TestIntegers(SQInteger op, SQInteger x, SQInteger y)
{
    switch (op)
    {
    case OP_LT:
        return x < y;
    case OP_LE:
        return x <= y;
    case OP_GT:
        return x > y;
    case OP_GE:
        return x >= y;
    case OP_EQ:
        return x == y;
    default:
        return x != y;
    }
}
} // namespace

// A plain table without a delegate is skipped here because the interpreter's fast path already
// searched its own slots and missed. If neither `this` nor the root has the key, a script error is
// raised.
void SQVM::GetGlobal(SQClosure* cl, const SQObject& self, const SQObject& key, SQObjectPtr& dest)
{
    // `this` first (with its delegates and metamethods), then the closure's root table
    if (self._type != OT_TABLE || _table(self)->m_delegate)
    {
        if (Get(self, key, dest, false, false))
            return;
    }
    // The closure's root is used while its weak reference still holds an object; otherwise the
    // VM's root is used. OP_LOADROOT and OP_SETGLOBAL follow the same rule.
    SQObjectPtr root = cl->m_root && cl->m_root->m_obj._type != OT_NULL ? SQObjectPtr(cl->m_root->m_obj) : m_root;
    if (!Get(root, key, dest, false, false))
        Raise("the index '%s' does not exist", PrintObject(key).c_str());
}

// Returns false only when NewSlot refuses the member, which OP_CLASSMEMBER reports as modifying an
// instantiated class. A metamethod that fails throws instead. Attributes are stored only when
// non-null.
bool SQVM::AddClassMember(SQClass* c, const SQObject& key, const SQObject& val, const SQObject& attrs, bool isStatic,
                          bool raw)
{
    if (!raw && c->m_metamethods[MT_NEWMEMBER]._type != OT_NULL)
    { // the class decides what to add
        SQObjectPtr mm = c->m_metamethods[MT_NEWMEMBER], ignored;
        SQObject args[5] = {SQObjectPtr(OT_CLASS, c), key, val, attrs, SQObjectPtr(isStatic)};
        if (!CallWith(mm, args, 5, ignored, false))
            throw SQVMError();
        return true;
    }
    if (!c->NewSlot(m_ss, key, val, isStatic))
        return false;
    if (attrs._type != OT_NULL)
        c->SetAttributes(key, attrs);
    return true;
}

// ci, cl, stk, sp, ip and K cache the current frame's state in locals. SAVE writes ip and the
// stack top back before anything that can raise, re-enter the VM or inspect the stack. LOADFRAME
// reloads them after a frame is pushed or popped.
void SQVM::Interpret(SQInteger entryCalls, SQObjectPtr& result)
{
    SQCallInfo* ci;
    SQClosure* cl;
    SQObjectPtr* stk;
    SQObjectPtr* sp;
    const SQInstruction* ip;
    const SQObjectPtr* K;
    SQObjectPtr tmp;
    // `x op y` for any operands, `op` being a comparison opcode; may run metamethods or raise.
    auto test = [this](SQInteger op, const SQObject& x, const SQObject& y)
    {
        if (op == OP_EQ || op == OP_NE)
            return IsEqual(x, y) == (op == OP_EQ);
        return TestIntegers(op, Compare(x, y), 0);
    };

// Re-reads every cached pointer from the newest call frame. It must follow any push or pop of
// m_calls, because stk, ip and K change with the frame.
#define LOADFRAME()                                                                                                    \
    ci = &m_calls.back();                                                                                              \
    cl = _closure(ci->m_callee);                                                                                       \
    stk = m_stack + ci->m_base;                                                                                        \
    ip = ci->m_ip;                                                                                                     \
    K = cl->m_proto->m_literals.data();                                                                                \
    sp = m_stack + m_top
// Publishes the cached ip and stack top. Code run from here then sees the frame's resume point and
// the stack as they stand.
#define SAVE() (ci->m_ip = ip, m_top = sp - m_stack)
// Nulling the popped slot releases its reference at once, so no value stays alive above the top.
#define POP1() (--sp)->Null()

    // Threaded dispatch: each handler jumps straight to the next one through kLabels.
    static const void* const kLabels[OP_COUNT] = {
        &&L_OP_LOADNULL,   &&L_OP_LOADBOOL,   &&L_OP_LOADINT,   &&L_OP_LOADK,       &&L_OP_LOADROOT,
        &&L_OP_GETLOCAL,   &&L_OP_SETLOCAL,   &&L_OP_GETOUTER,  &&L_OP_SETOUTER,    &&L_OP_POP,
        &&L_OP_DUP,        &&L_OP_DUP2,       &&L_OP_GETGLOBAL, &&L_OP_SETGLOBAL,   &&L_OP_GET,
        &&L_OP_GETK,       &&L_OP_SET,        &&L_OP_SETK,      &&L_OP_NEWSLOT,     &&L_OP_DELETE,
        &&L_OP_PREPCALL,   &&L_OP_PREPCALLK,  &&L_OP_CALL,      &&L_OP_ADD,         &&L_OP_SUB,
        &&L_OP_MUL,        &&L_OP_DIV,        &&L_OP_MOD,       &&L_OP_BAND,        &&L_OP_BOR,
        &&L_OP_BXOR,       &&L_OP_SHL,        &&L_OP_SHR,       &&L_OP_USHR,        &&L_OP_EQ,
        &&L_OP_NE,         &&L_OP_LT,         &&L_OP_LE,        &&L_OP_GT,          &&L_OP_GE,
        &&L_OP_CMP3,       &&L_OP_INSTANCEOF, &&L_OP_IN,        &&L_OP_NEG,         &&L_OP_NOT,
        &&L_OP_BNOT,       &&L_OP_TYPEOF,     &&L_OP_CLONE,     &&L_OP_RESUME,      &&L_OP_INCLOCAL,
        &&L_OP_INCOUTER,   &&L_OP_INCK,       &&L_OP_INC,       &&L_OP_ADDI,        &&L_OP_JMP,
        &&L_OP_JZ,         &&L_OP_JNZ,        &&L_OP_AND,       &&L_OP_OR,          &&L_OP_RETURN,
        &&L_OP_RETURNNULL, &&L_OP_YIELD,      &&L_OP_CLOSURE,   &&L_OP_NEWTABLE,    &&L_OP_TABLESLOT,
        &&L_OP_NEWARRAY,   &&L_OP_APPEND,     &&L_OP_NEWCLASS,  &&L_OP_CLASSMEMBER, &&L_OP_GETBASE,
        &&L_OP_FOREACH,    &&L_OP_TRAP,       &&L_OP_POPTRAP,   &&L_OP_THROW,       &&L_OP_CLOSE,
        &&L_OP_POPN,       &&L_OP_LOADCALLEE, &&L_OP_JCMP,      &&L_OP_SUBI,        &&L_OP_GETGLOBALTHIS,
        &&L_OP_ARITHLOCAL, &&L_OP_JCMPL,      &&L_OP_ARITHI,    &&L_OP_FORSTEP,
    };
// The running instruction is always the one before `ip`: keeping one pointer instead of two lets
// the compiler hold it in a register across dispatches.
#define ins (ip - 1)
// Each case is also a label, so that kLabels can jump straight to it.
#define CASE(op)                                                                                                       \
    case op:                                                                                                           \
        L_##op:
// ip is advanced first, so `ins` names the new instruction. While m_slowDispatch is set, every
// instruction detours through slow_dispatch for budget and hook work, then continues to the same
// handler.
#define DISPATCH()                                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        ++ip;                                                                                                          \
        if (m_ss->m_slowDispatch)                                                                                      \
            goto slow_dispatch;                                                                                        \
        goto* kLabels[ins->op];                                                                                        \
    } while (0)

// Handlers with objects in scope leave through NEXT, a plain goto that runs their destructors
// (a computed goto would skip them).
#define NEXT() goto next_instruction

    LOADFRAME();
    for (;;)
    {
    next_instruction:
        DISPATCH();
        switch (ins->op)
        {
            CASE(OP_LOADNULL)(sp++)->Null();
            DISPATCH();
            CASE(OP_LOADBOOL)(sp++)->SetBool(ins->a != 0);
            DISPATCH();
            // The integer constant is carried in b.
            CASE(OP_LOADINT)(sp++)->SetInteger(ins->b);
            DISPATCH();
            CASE(OP_LOADK)* sp++ = K[ins->b];
            DISPATCH();
            // The root is chosen by the same rule as in GetGlobal.
            CASE(OP_LOADROOT)
            if (cl->m_root && cl->m_root->m_obj._type != OT_NULL)
                *sp++ = cl->m_root->m_obj;
            else
                *sp++ = m_root;
            DISPATCH();
            CASE(OP_GETLOCAL)* sp++ = stk[ins->b];
            DISPATCH();
            // a=1 is set by a folded pop: the value is moved into the local and popped. With a=0
            // it is copied, and it stays on the stack as the expression's value.
            CASE(OP_SETLOCAL)
            if (ins->a)
            {
                stk[ins->b] = std::move(sp[-1]);
                --sp;
            }
            else
            {
                stk[ins->b] = sp[-1];
            }
            DISPATCH();
            CASE(OP_GETOUTER)* sp++ = cl->m_outers[size_t(ins->b)]->Ref();
            DISPATCH();
            // Ref() yields the live stack slot while the outer is open, or its own stored value
            // once closed.
            CASE(OP_SETOUTER)
            cl->m_outers[size_t(ins->b)]->Ref() = sp[-1];
            if (ins->a)
                POP1();
            DISPATCH();
            CASE(OP_POP) POP1();
            DISPATCH();
            CASE(OP_DUP)* sp = sp[-1];
            ++sp;
            DISPATCH();
            // Copies the top two values in order, [x, y] to [x, y, x, y].
            CASE(OP_DUP2) sp[0] = sp[-2];
            sp[1] = sp[-1];
            sp += 2;
            DISPATCH();
            // Fast paths read an own slot when `this` is a table, or an instance member when it is
            // an instance. Everything else goes through GetGlobal. OP_GETGLOBALTHIS also pushes
            // `this` after the value, giving the callee-then-`this` layout that OP_PREPCALLK
            // builds.
            CASE(OP_GETGLOBALTHIS)
            CASE(OP_GETGLOBAL)
            {
                const SQObjectPtr& key = K[ins->b];
                const SQTable::Node* n = stk[0]._type == OT_TABLE ? _table(stk[0])->Find(key) : nullptr;
                SQObjectPtr* member = stk[0]._type == OT_INSTANCE ? InstanceMember(stk[0], key, false) : nullptr;
                if (n)
                {
                    *sp++ = SlotValue(n->val);
                }
                else if (member)
                {
                    *sp++ = SlotValue(*member);
                }
                else
                {
                    SAVE();
                    GetGlobal(cl, stk[0], key, tmp);
                    *sp++ = std::move(tmp);
                }
                if (ins->op == OP_GETGLOBALTHIS)
                    *sp++ = stk[0];
                DISPATCH();
            }
            // The value stays on the stack. It first updates an existing own slot of `this` or a
            // writable instance field. Next, it tries any key that In finds through `this`. Only
            // then does it create or update the key in the root table.
            CASE(OP_SETGLOBAL)
            {
                const SQObjectPtr& key = K[ins->b];
                if (stk[0]._type == OT_TABLE)
                {
                    SQTable::Node* n = _table(stk[0])->Find(key);
                    if (n)
                    {
                        n->val = sp[-1];
                        DISPATCH();
                    }
                }
                else if (stk[0]._type == OT_INSTANCE)
                {
                    SQObjectPtr* member = InstanceMember(stk[0], key, true);
                    if (member)
                    {
                        *member = sp[-1];
                        DISPATCH();
                    }
                }
                SAVE();
                if (In(key, stk[0]))
                {
                    Set(stk[0], key, sp[-1], false);
                    DISPATCH();
                }
                SQObjectPtr root =
                    cl->m_root && cl->m_root->m_obj._type != OT_NULL ? SQObjectPtr(cl->m_root->m_obj) : m_root;
                Set(root, key, sp[-1], false);
                NEXT();
            }
            // The unsigned cast makes a negative index fail the bounds check. For example, -1
            // becomes a huge value, and the slow path Get then handles it.
            CASE(OP_GET)
            if (sp[-2]._type == OT_TABLE)
            {
                const SQTable::Node* n = _table(sp[-2])->Find(sp[-1]);
                if (n)
                {
                    sp[-2] = SQObjectPtr(SlotValue(n->val));
                    POP1();
                    NEXT();
                }
            }
            else if (sp[-2]._type == OT_ARRAY && sp[-1]._type == OT_INTEGER)
            {
                SQValueVector& a = _array(sp[-2])->m_values;
                if (uint64_t(_integer(sp[-1])) < a.size())
                {
                    sp[-2] = SQObjectPtr(SlotValue(a[size_t(_integer(sp[-1]))]));
                    POP1();
                    NEXT();
                }
            }
            SAVE();
            Get(sp[-2], sp[-1], tmp, false, true);
            sp[-2] = std::move(tmp);
            POP1();
            NEXT();
            // The object at the top is replaced in place by the member's value.
            CASE(OP_GETK)
            {
                SQObjectPtr& o = sp[-1];
                if (o._type == OT_TABLE)
                {
                    const SQTable::Node* n = _table(o)->Find(K[ins->b]);
                    if (n)
                    {
                        o = SQObjectPtr(SlotValue(n->val));
                        NEXT();
                    }
                }
                else if (o._type == OT_INSTANCE)
                {
                    SQObjectPtr* member = InstanceMember(o, K[ins->b], false);
                    if (member)
                    {
                        o = SQObjectPtr(SlotValue(*member));
                        NEXT();
                    }
                }
                SAVE();
                Get(o, K[ins->b], tmp, false, true);
                o = std::move(tmp);
                NEXT();
            }
            // The stack holds [object, key, value]. With a=0 the value is moved to where the
            // object was and remains as the assignment's result. With a=1 (a folded pop) all three
            // are popped. Only in-range array indices skip Set.
            CASE(OP_SET)
            if (sp[-3]._type == OT_ARRAY && sp[-2]._type == OT_INTEGER &&
                uint64_t(_integer(sp[-2])) < _array(sp[-3])->m_values.size())
            {
                _array(sp[-3])->m_values[size_t(_integer(sp[-2]))] = sp[-1];
            }
            else
            {
                SAVE();
                Set(sp[-3], sp[-2], sp[-1], false);
            }
            if (!ins->a)
                sp[-3] = std::move(sp[-1]);
            POP1();
            POP1();
            if (ins->a)
                POP1();
            DISPATCH();
            // The stack holds [object, value], and the key is literal b. The flag a works as in
            // OP_SET, one slot shorter.
            CASE(OP_SETK)
            if (SQObjectPtr* member = sp[-2]._type == OT_INSTANCE ? InstanceMember(sp[-2], K[ins->b], true) : nullptr)
            {
                *member = sp[-1];
            }
            else
            {
                SAVE();
                Set(sp[-2], K[ins->b], sp[-1], false);
            }
            if (!ins->a)
                sp[-2] = std::move(sp[-1]);
            POP1();
            if (ins->a)
                POP1();
            DISPATCH();
            // Direct insertion is limited to tables without a delegate and non-null keys. Every
            // other case, including errors, goes through NewSlot.
            CASE(OP_NEWSLOT)
            if (sp[-3]._type == OT_TABLE && !_table(sp[-3])->m_delegate && sp[-2]._type != OT_NULL)
            {
                _table(sp[-3])->NewSlot(sp[-2], sp[-1]);
            }
            else
            {
                SAVE();
                NewSlot(sp[-3], sp[-2], sp[-1], false);
            }
            if (!ins->a)
                sp[-3] = std::move(sp[-1]);
            POP1();
            POP1();
            if (ins->a)
                POP1();
            DISPATCH();
            // DeleteSlot's result replaces the object, and the key is popped.
            CASE(OP_DELETE)
            SAVE();
            DeleteSlot(sp[-2], sp[-1], tmp, false);
            sp[-2] = std::move(tmp);
            POP1();
            DISPATCH();
            // Turns [object, key] into [function, object], so the object becomes the call's `this`
            // argument.
            CASE(OP_PREPCALL)
            SAVE();
            Get(sp[-2], sp[-1], tmp, false, true);
            sp[-1] = sp[-2];
            sp[-2] = std::move(tmp);
            DISPATCH();
            // Turns [object] into [function, object], with the key taken from literal b.
            CASE(OP_PREPCALLK)
            {
                SQObjectPtr& o = sp[-1];
                const SQTable::Node* n = nullptr;
                const SQObjectPtr* member = nullptr;
                if (o._type == OT_TABLE)
                    n = _table(o)->Find(K[ins->b]);
                if (n)
                    tmp = SlotValue(n->val);
                else if (o._type == OT_INSTANCE && (member = InstanceMember(o, K[ins->b], false)) != nullptr)
                    tmp = SlotValue(*member);
                else
                {
                    SAVE();
                    Get(o, K[ins->b], tmp, false, true);
                }
                sp[0] = std::move(sp[-1]);
                sp[-1] = std::move(tmp);
                ++sp;
                DISPATCH();
            }
            // b is the argument count minus one; `this` counts as an argument. For example, b=2
            // gives nargs=3, so the callee sits at sp-4 with `this` and two arguments above it.
            // The result ends up in the callee's slot.
            CASE(OP_CALL)
            {
                SQInteger nargs = ins->b + 1;
                SQObjectPtr* fn = sp - nargs - 1;
                SQInteger target = fn - m_stack;
                SQInteger base = target + 1;
                SAVE();
                if (fn->_type == OT_CLOSURE)
                {
                    // A true result means a new script frame was pushed, which this loop continues
                    // without recursing. Otherwise only the stack top is reloaded.
                    if (StartPlainCall(_closure(*fn), base, nargs, target, false) ||
                        StartCall(_closure(*fn), base, nargs, target, false))
                    {
                        LOADFRAME();
                    }
                    else
                    {
                        sp = m_stack + m_top;
                    }
                    DISPATCH();
                }
                if (fn->_type == OT_NATIVECLOSURE)
                {
                    // keep holds a reference to the native closure for the whole call, whatever
                    // happens to its stack slot meanwhile.
                    SQObjectPtr keep = *fn;
                    bool ok = CallNative(_nativeclosure(keep), nargs, base, tmp);
                    if (!ok)
                        throw SQVMError();
                    // Slots the native left above the callee's slot are cleared before its result
                    // is stored there.
                    while (m_top > target + 1)
                        m_stack[--m_top].Null();
                    // When the native asked to suspend, the loop is left at once. The call's
                    // result is handed out through `result`, and the call's slot is kept null at
                    // its target.
                    if (m_suspendRequested)
                    {
                        m_suspendTarget = target;
                        m_stack[target].Null();
                        m_top = target + 1;
                        result = std::move(tmp);
                        return;
                    }
                    m_stack[target] = std::move(tmp);
                    sp = m_stack + target + 1;
                    NEXT();
                }
                // Any other callee type goes through the generic Call, which runs it to
                // completion.
                SQObjectPtr keep = *fn;
                if (!Call(keep, nargs, base, tmp, true))
                    throw SQVMError();
                m_stack[target] = std::move(tmp);
                m_top = target + 1;
                sp = m_stack + m_top;
                NEXT();
            }
            // Two integers add with wraparound, and a numeric pair involving a float adds as
            // floats. Every other pair goes to Arith.
            CASE(OP_ADD)
            if (BothInt(sp[-2], sp[-1]))
                _integer(sp[-2]) = WrapAdd(_integer(sp[-2]), _integer(sp[-1]));
            else if (BothNumeric(sp[-2], sp[-1]))
                sp[-2].SetFloat(ToFloat(sp[-2]) + ToFloat(sp[-1]));
            else
            {
                SAVE();
                Arith(OP_ADD, sp[-2], sp[-1], tmp);
                sp[-2] = std::move(tmp);
            }
            POP1();
            DISPATCH();
            CASE(OP_SUB)
            if (BothInt(sp[-2], sp[-1]))
                _integer(sp[-2]) = WrapSub(_integer(sp[-2]), _integer(sp[-1]));
            else if (BothNumeric(sp[-2], sp[-1]))
                sp[-2].SetFloat(ToFloat(sp[-2]) - ToFloat(sp[-1]));
            else
            {
                SAVE();
                Arith(OP_SUB, sp[-2], sp[-1], tmp);
                sp[-2] = std::move(tmp);
            }
            POP1();
            DISPATCH();
            CASE(OP_MUL)
            if (BothInt(sp[-2], sp[-1]))
                _integer(sp[-2]) = WrapMul(_integer(sp[-2]), _integer(sp[-1]));
            else if (BothNumeric(sp[-2], sp[-1]))
                sp[-2].SetFloat(ToFloat(sp[-2]) * ToFloat(sp[-1]));
            else
            {
                SAVE();
                Arith(OP_MUL, sp[-2], sp[-1], tmp);
                sp[-2] = std::move(tmp);
            }
            POP1();
            DISPATCH();
            // Only a positive integer divisor takes the fast path. Zero, and negative divisors
            // such as -1 with the smallest integer (whose quotient overflows), are left to Arith.
            CASE(OP_DIV)
            CASE(OP_MOD)
            if (BothInt(sp[-2], sp[-1]) && _integer(sp[-1]) > 0)
            {
                if (ins->op == OP_DIV)
                    _integer(sp[-2]) /= _integer(sp[-1]);
                else
                    _integer(sp[-2]) %= _integer(sp[-1]);
                POP1();
                DISPATCH();
            }
            SAVE();
            Arith(ins->op, sp[-2], sp[-1], tmp);
            sp[-2] = std::move(tmp);
            POP1();
            DISPATCH();
            // All bitwise operators go through Bitwise.
            CASE(OP_BAND) CASE(OP_BOR) CASE(OP_BXOR) CASE(OP_SHL) CASE(OP_SHR) CASE(OP_USHR) SAVE();
            Bitwise(ins->op, sp[-2], sp[-1], tmp);
            sp[-2] = std::move(tmp);
            POP1();
            DISPATCH();
            // Operands of the same non-float type compare by raw bits. Floats are excluded because
            // bit equality disagrees with numeric equality for NaN and for 0.0 versus -0.0.
            CASE(OP_EQ)
            CASE(OP_NE)
            {
                bool eq = (sp[-2]._type == sp[-1]._type && sp[-2]._type != OT_FLOAT)
                              ? sp[-2]._unVal.raw == sp[-1]._unVal.raw
                              : IsEqual(sp[-2], sp[-1]);
                sp[-2].SetBool(ins->op == OP_EQ ? eq : !eq);
                POP1();
                DISPATCH();
            }
            // The ordering is reduced to a -1/0/1 result first, then tested against the opcode.
            CASE(OP_LT) CASE(OP_LE) CASE(OP_GT) CASE(OP_GE)
            {
                SQInteger c;
                if (BothInt(sp[-2], sp[-1]))
                    c = CompareIntegers(_integer(sp[-2]), _integer(sp[-1]));
                else
                {
                    SAVE();
                    c = Compare(sp[-2], sp[-1]);
                }
                bool r = ins->op == OP_LT ? c < 0 : ins->op == OP_LE ? c <= 0 : ins->op == OP_GT ? c > 0 : c >= 0;
                sp[-2].SetBool(r);
                POP1();
                DISPATCH();
            }
            // Produced by EmitJumpIfFalse: a holds the comparison opcode. Both operands are
            // popped, and the jump to b is taken when the test fails.
            CASE(OP_JCMP)
            {
                bool r;
                if (BothInt(sp[-2], sp[-1]))
                    r = TestIntegers(ins->a, _integer(sp[-2]), _integer(sp[-1]));
                else
                {
                    SAVE();
                    r = test(ins->a, sp[-2], sp[-1]);
                }
                POP1();
                POP1();
                if (!r)
                    ip = cl->m_proto->m_code.data() + ins->b;
                DISPATCH();
            }
            // Steps the local in slot c by +1, or by -1 when kStepDown is set. It then falls into
            // OP_JCMPL's test with the same instruction and operand word.
            CASE(OP_FORSTEP)
            {
                SQObjectPtr& counter = stk[ins->c];
                SQInteger step = (ins->a & kStepDown) ? -1 : 1;
                if (counter._type == OT_INTEGER)
                {
                    _integer(counter) = WrapAdd(_integer(counter), step);
                }
                else
                {
                    SAVE();
                    SQObjectPtr old = counter;
                    Arith(OP_ADD, old, SQObjectPtr(step), tmp);
                    stk[ins->c] = std::move(tmp);
                }
            }
            goto compare_local; // the test is OP_JCMPL's
            CASE(OP_JCMPL)
        compare_local:
        {
            // The next word is a LOADINT (constant in b) or a LOADK (literal index b). It is read
            // here but never executed, and ip+1 skips it.
            const SQInstruction& y = *ip; // the operand word
            // Removing the flag bits leaves only the comparison opcode.
            SQInteger op = ins->a & ~(kJumpWhenTrue | kStepDown);
            bool r;
            if (stk[ins->c]._type == OT_INTEGER && y.op == OP_LOADINT)
                r = TestIntegers(op, _integer(stk[ins->c]), y.b);
            else
            {
                SAVE();
                SQObjectPtr x = stk[ins->c];
                r = test(op, x, y.op == OP_LOADINT ? SQObjectPtr(SQInteger(y.b)) : K[y.b]);
            }
            // Jumps when the result matches kJumpWhenTrue. A loop entry test (flag clear) exits
            // when false. A bottom copy (flag set) returns to the body when true. For example,
            // with `i < 3` at the bottom and i=3, the test is false, so execution falls through
            // past the operand word.
            ip = r == ((ins->a & kJumpWhenTrue) != 0) ? cl->m_proto->m_code.data() + ins->b : ip + 1;
            NEXT();
        }
            // Leaves -1, 0 or 1 on the stack.
            CASE(OP_CMP3)
            if (BothInt(sp[-2], sp[-1]))
            {
                _integer(sp[-2]) = CompareIntegers(_integer(sp[-2]), _integer(sp[-1]));
            }
            else
            {
                SAVE();
                sp[-2].SetInteger(Compare(sp[-2], sp[-1]));
            }
            POP1();
            DISPATCH();
            CASE(OP_INSTANCEOF)
            {
                // Only the right operand must be a class. A non-instance on the left simply gives
                // false.
                if (sp[-1]._type != OT_CLASS)
                {
                    SAVE();
                    Raise("cannot apply instanceof between a %s and a %s", GetTypeName(sp[-1]._type),
                          GetTypeName(sp[-2]._type)); // the stock VM names the class side first
                }
                bool r = sp[-2]._type == OT_INSTANCE && _instance(sp[-2])->InstanceOf(_class(sp[-1]));
                sp[-2].SetBool(r);
                POP1();
                DISPATCH();
            }
            CASE(OP_IN)
            {
                SAVE();
                bool r = In(sp[-2], sp[-1]);
                sp[-2].SetBool(r);
                POP1();
                DISPATCH();
            }
            // Integer negation wraps, so negating the smallest integer returns it unchanged.
            // Non-numbers need an MT_UNM metamethod or raise.
            CASE(OP_NEG)
            if (sp[-1]._type == OT_INTEGER)
                _integer(sp[-1]) = WrapSub(0, _integer(sp[-1]));
            else if (sp[-1]._type == OT_FLOAT)
                _float(sp[-1]) = -_float(sp[-1]);
            else
            {
                SAVE();
                SQObjectPtr mm;
                if (!GetMetaMethod(sp[-1], MT_UNM, mm))
                    Raise("attempt to negate a %s", GetTypeName(sp[-1]._type));
                if (!CallMetaMethod(mm, sp[-1], nullptr, 0, tmp))
                    throw SQVMError();
                sp[-1] = std::move(tmp);
            }
            NEXT();
            CASE(OP_NOT) sp[-1].SetBool(IsFalse(sp[-1]));
            DISPATCH();
            CASE(OP_BNOT)
            if (sp[-1]._type != OT_INTEGER)
            {
                SAVE();
                Raise("attempt to perform a bitwise op on a %s", GetTypeName(sp[-1]._type));
            }
            _integer(sp[-1]) = ~_integer(sp[-1]);
            DISPATCH();
            CASE(OP_TYPEOF)
            SAVE();
            TypeOf(sp[-1], tmp);
            sp[-1] = std::move(tmp);
            DISPATCH();
            CASE(OP_CLONE)
            SAVE();
            Clone(sp[-1], tmp);
            sp[-1] = std::move(tmp);
            DISPATCH();
            CASE(OP_RESUME)
            {
                SAVE();
                if (sp[-1]._type != OT_GENERATOR)
                    Raise("trying to resume a '%s',only generators can be resumed", GetTypeName(sp[-1]._type));
                SQObjectPtr gen = sp[-1];
                ResumeGenerator(_generator(gen), tmp);
                sp[-1] = std::move(tmp);
                NEXT();
            }
            // Flag bits in a: 1 decrements, 2 pushes the old value (postfix), and 4 pushes nothing
            // (a folded pop). For example, i=5 and `x = i++` give a=2: i becomes 6 and 5 is
            // pushed.
            CASE(OP_INCLOCAL)
            CASE(OP_INCOUTER)
            {
                SQObjectPtr& v = ins->op == OP_INCLOCAL ? stk[ins->b] : cl->m_outers[size_t(ins->b)]->Ref();
                SQInteger d = (ins->a & 1) ? -1 : 1;
                if (v._type == OT_INTEGER)
                {
                    SQInteger old = _integer(v);
                    _integer(v) = WrapAdd(old, d);
                    if (!(ins->a & 4))
                        (sp++)->SetInteger((ins->a & 2) ? old : _integer(v));
                    DISPATCH();
                }
                SAVE();
                SQObjectPtr old = v;
                Arith(OP_ADD, old, SQObjectPtr(d), tmp);
                // The destination is looked up again rather than reusing v, since Arith can run
                // script code in between.
                SQObjectPtr& dst = ins->op == OP_INCLOCAL ? stk[ins->b] : cl->m_outers[size_t(ins->b)]->Ref();
                dst = tmp;
                if (!(ins->a & 4))
                    *sp++ = (ins->a & 2) ? old : tmp;
                NEXT();
            }
            // Runs Get, adds ±1 and runs Set on a member. The key is literal b for OP_INCK or sits
            // on the stack for OP_INC and is popped. The flag bits of a work as in OP_INCLOCAL.
            CASE(OP_INCK)
            CASE(OP_INC)
            {
                SAVE();
                SQObjectPtr self = ins->op == OP_INCK ? sp[-1] : sp[-2];
                SQObjectPtr key = ins->op == OP_INCK ? K[ins->b] : sp[-1];
                SQObjectPtr old;
                Get(self, key, old, false, true);
                Arith(OP_ADD, old, SQObjectPtr(SQInteger((ins->a & 1) ? -1 : 1)), tmp);
                Set(self, key, tmp, false);
                if (ins->op == OP_INC)
                    POP1();
                sp[-1] = (ins->a & 2) ? old : tmp;
                NEXT();
            }
            // a holds the operator, b the local's slot, and c=1 means a folded pop. Otherwise the
            // new value of the local is left as the expression's value. Addition tries
            // AppendInPlace before falling back to Arith.
            CASE(OP_ARITHLOCAL)
            {
                SQObjectPtr& dst = stk[ins->b];
                if (BothInt(dst, sp[-1]) && ins->a != OP_DIV && ins->a != OP_MOD)
                {
                    SQInteger x = _integer(dst), y = _integer(sp[-1]);
                    _integer(dst) = ins->a == OP_ADD ? WrapAdd(x, y) : ins->a == OP_SUB ? WrapSub(x, y) : WrapMul(x, y);
                }
                else if (ins->a != OP_ADD || !AppendInPlace(dst, sp[-1]))
                {
                    SAVE();
                    Arith(SQOpcode(ins->a), dst, sp[-1], tmp);
                    stk[ins->b] = std::move(tmp);
                }
                if (ins->c)
                    POP1();
                else
                    sp[-1] = stk[ins->b];
                DISPATCH();
            }
            // a holds OP_MUL, OP_DIV or OP_MOD, and b holds the constant. Division and modulo take
            // the fast path only when the constant is positive.
            CASE(OP_ARITHI)
            if (sp[-1]._type == OT_INTEGER && (ins->a == OP_MUL || ins->b > 0))
            {
                SQInteger x = _integer(sp[-1]);
                _integer(sp[-1]) = ins->a == OP_MUL ? WrapMul(x, ins->b) : ins->a == OP_DIV ? x / ins->b : x % ins->b;
                DISPATCH();
            }
            SAVE();
            Arith(SQOpcode(ins->a), sp[-1], SQObjectPtr(SQInteger(ins->b)), tmp);
            sp[-1] = std::move(tmp);
            NEXT();
            // The constant folded from OP_LOADINT is subtracted, with wraparound for integers.
            CASE(OP_SUBI)
            if (sp[-1]._type == OT_INTEGER)
            {
                _integer(sp[-1]) = WrapSub(_integer(sp[-1]), ins->b);
                DISPATCH();
            }
            SAVE();
            Arith(OP_SUB, sp[-1], SQObjectPtr(SQInteger(ins->b)), tmp);
            sp[-1] = std::move(tmp);
            DISPATCH();
            CASE(OP_ADDI)
            if (sp[-1]._type == OT_INTEGER)
            {
                _integer(sp[-1]) = WrapAdd(_integer(sp[-1]), ins->b);
            }
            else
            {
                SAVE();
                Arith(OP_ADD, sp[-1], SQObjectPtr(SQInteger(ins->b)), tmp);
                sp[-1] = std::move(tmp);
            }
            NEXT();
            // Jump targets are absolute instruction indices into the prototype's code.
            CASE(OP_JMP) ip = cl->m_proto->m_code.data() + ins->b;
            DISPATCH();
            CASE(OP_JZ)
            {
                bool f = IsFalse(sp[-1]);
                POP1();
                if (f)
                    ip = cl->m_proto->m_code.data() + ins->b;
                DISPATCH();
            }
            CASE(OP_JNZ)
            {
                bool f = IsFalse(sp[-1]);
                POP1();
                if (!f)
                    ip = cl->m_proto->m_code.data() + ins->b;
                DISPATCH();
            }
            // Short-circuit jump: when it jumps, the operand that decided the result stays on the
            // stack. Otherwise that operand is popped, so the right operand's value takes its
            // place.
            CASE(OP_AND)
            if (IsFalse(sp[-1]))
                ip = cl->m_proto->m_code.data() + ins->b;
            else
                POP1();
            DISPATCH();
            // Same as OP_AND with the test reversed.
            CASE(OP_OR)
            if (!IsFalse(sp[-1]))
                ip = cl->m_proto->m_code.data() + ins->b;
            else
                POP1();
            DISPATCH();
            // Unwinds the frame: drops its traps and closes outers on its slots, then clears the
            // stack down to a floor. The floor is the frame base for a root frame, or just above
            // the callee's slot otherwise. The result then goes to the caller's slot, or out of
            // Interpret when this was the entry frame.
            CASE(OP_RETURN)
            CASE(OP_RETURNNULL)
            {
                SQObjectPtr val;
                if (ins->op == OP_RETURN)
                {
                    val = std::move(sp[-1]);
                    POP1();
                }
                m_top = sp - m_stack;
                for (SQInteger t = 0; t < ci->m_traps; ++t)
                    m_traps.pop_back();
                if (m_openOuters && m_openOuters->m_slot >= ci->m_base)
                    CloseOuters(ci->m_base);
                bool root = ci->m_root;
                SQInteger target = ci->m_target;
                SQInteger floor = root ? ci->m_base : target + 1;
                for (SQObjectPtr* slot = m_stack + m_top; m_top > floor;)
                {
                    --slot;
                    --m_top;
                    // Slots holding counted objects are released through Null. All other slots are
                    // reset directly, which is enough since they hold nothing to free.
                    if (ISREFCOUNTED(slot->_type))
                        slot->Null(); // may free objects, whose hooks see the stack as it stands
                    else
                    { // nothing to release
                        slot->_type = OT_NULL;
                        slot->_unVal.raw = 0;
                    }
                }
                if (ci->m_generator)
                    ci->m_generator->Kill();
                m_calls.pop_back();
                // Leaving the frame that entered this loop, or a root frame, ends this Interpret
                // call.
                if (root || SQInteger(m_calls.size()) <= entryCalls)
                {
                    result = std::move(val);
                    return;
                }
                m_stack[target] = std::move(val);
                LOADFRAME();
                NEXT();
            }
            // Allowed only in a generator frame. The frame is saved by Yield and popped, and the
            // yielded value leaves Interpret as the resume's result.
            CASE(OP_YIELD)
            {
                SAVE();
                if (!ci->m_generator)
                    Raise("yield outside a generator");
                SQObjectPtr val = std::move(sp[-1]);
                POP1();
                SAVE();
                Yield(*ci);
                m_calls.pop_back();
                result = std::move(val);
                return;
            }
            CASE(OP_CLOSURE)
            {
                // b indexes the nested prototype. Each captured variable uses an open outer on
                // this frame's slot (base + index), or shares an outer of the enclosing closure.
                // Every outer gains a counted reference held by the new closure.
                SQFunctionProto* p = _funcproto(cl->m_proto->m_functions[size_t(ins->b)]);
                SQClosure* c = new SQClosure(m_ss, p);
                SQObjectPtr closure(OT_CLOSURE, c);
                for (const SQOuterVarInfo& info : p->m_outers)
                {
                    SQOuter* o =
                        info.m_fromLocal ? FindOuter(ci->m_base + info.m_index) : cl->m_outers[size_t(info.m_index)];
                    ++o->m_ref;
                    c->m_outers.push_back(o);
                }
                // c defaults lie on the stack in order. With a=1 an environment object sits below
                // them. For example, nd=2 and a=1 turn [env, d1, d2] into defaults {d1, d2}, and
                // all three are popped.
                SQInteger nd = ins->c;
                for (SQInteger d = nd; d > 0; --d)
                    c->m_defaults.push_back(sp[-d]);
                if (ins->a)
                {
                    const SQObjectPtr& env = sp[-nd - 1];
                    if (ISREFCOUNTED(env._type))
                        c->SetEnv(GetWeakRef(env._type, _refcounted(env)));
                }
                c->SetRoot(cl->m_root);
                for (SQInteger d = nd + ins->a; d > 0; --d)
                    POP1();
                *sp++ = std::move(closure);
                NEXT();
            }
            // b is a size hint for the new table.
            CASE(OP_NEWTABLE)* sp++ = SQObjectPtr(OT_TABLE, SQTable::Create(m_ss, ins->b));
            NEXT();
            // Table-constructor slot: [table, key, value]. The key and value are popped and the
            // table stays for further slots.
            CASE(OP_TABLESLOT)
            if (sp[-2]._type == OT_NULL)
            {
                SAVE();
                Raise("null cannot be used as index");
            }
            _table(sp[-3])->NewSlot(sp[-2], sp[-1]);
            POP1();
            POP1();
            DISPATCH();
            // b reserves space for the elements that OP_APPEND pushes one by one, leaving the
            // array on the stack.
            CASE(OP_NEWARRAY)
            {
                SQArray* a = new SQArray(m_ss, 0);
                a->m_values.reserve(size_t(ins->b));
                *sp++ = SQObjectPtr(OT_ARRAY, a);
                NEXT();
            }
            CASE(OP_APPEND)
            _array(sp[-2])->m_values.push_back(std::move(sp[-1]));
            POP1();
            DISPATCH();
            // Bit 1 of a means a base class is on the stack, and bit 2 means attributes are above
            // it. A base class's MT_INHERITED metamethod is called with the new class as `this`
            // and its attributes.
            CASE(OP_NEWCLASS)
            {
                SAVE();
                SQInteger nin = (ins->a & 1 ? 1 : 0) + (ins->a & 2 ? 1 : 0);
                SQObjectPtr* in = sp - nin;
                SQClass* baseClass = nullptr;
                if (ins->a & 1)
                {
                    if (in[0]._type != OT_CLASS)
                        Raise("trying to inherit from a %s", GetTypeName(in[0]._type));
                    baseClass = _class(in[0]);
                }
                SQObjectPtr cls(OT_CLASS, new SQClass(m_ss, baseClass));
                if (ins->a & 2)
                    _class(cls)->m_attributes = in[nin - 1];
                if (baseClass && baseClass->m_metamethods[MT_INHERITED]._type != OT_NULL)
                {
                    SQObjectPtr mm = baseClass->m_metamethods[MT_INHERITED];
                    SQObjectPtr args[2] = {cls, _class(cls)->m_attributes}; // this is the new class
                    if (!CallWith(mm, args, 2, tmp, false))
                        throw SQVMError();
                }
                for (SQInteger n = 0; n < nin; ++n)
                    POP1();
                *sp++ = std::move(cls);
                NEXT();
            }
            // The stack holds [class, (attributes), key, value]. Bit 1 of a marks a static member
            // and bit 2 marks attributes. A closure member gets the class's base, which OP_GETBASE
            // later pushes for `base`.
            CASE(OP_CLASSMEMBER)
            {
                SAVE();
                bool hasAttrs = (ins->a & 2) != 0;
                SQObjectPtr& clsObj = sp[hasAttrs ? -4 : -3];
                SQClass* c = _class(clsObj);
                if (sp[-1]._type == OT_CLOSURE)
                    _closure(sp[-1])->m_base = c->m_base;
                if (!AddClassMember(c, sp[-2], sp[-1], hasAttrs ? sp[-3] : SQObjectPtr(), (ins->a & 1) != 0, false))
                    Raise("trying to modify a class that has already been instantiated");
                POP1();
                POP1();
                if (hasAttrs)
                    POP1();
                DISPATCH();
            }
            CASE(OP_GETBASE)
            if (cl->m_base)
                *sp++ = SQObjectPtr(OT_CLASS, cl->m_base);
            else
                (sp++)->Null();
            NEXT();
            CASE(OP_FOREACH)
            {
                // c is the first of four local slots: container, iteration state, key and value. A
                // generator is resumed once per step. If it is dead before or after the resume,
                // the loop exits to b. Its key counts the values yielded: on the third step slot 1
                // goes from 2 to 3 and the key is 2.
                SQObjectPtr* slots = stk + ins->c;
                SAVE();
                if (slots[0]._type == OT_GENERATOR)
                {
                    SQObjectPtr gen = slots[0];
                    if (_generator(gen)->m_state == SQGeneratorState::Dead)
                    {
                        ip = cl->m_proto->m_code.data() + ins->b;
                        NEXT();
                    }
                    ResumeGenerator(_generator(gen), tmp);
                    if (_generator(gen)->m_state == SQGeneratorState::Dead)
                    {
                        ip = cl->m_proto->m_code.data() + ins->b;
                        NEXT();
                    }
                    SQInteger n = slots[1]._type == OT_INTEGER ? _integer(slots[1]) : 0;
                    slots[1].SetInteger(n + 1);
                    slots[2].SetInteger(n);
                    slots[3] = std::move(tmp);
                    NEXT();
                }
                if (!Next(slots[0], slots[1], slots[2], slots[3]))
                    ip = cl->m_proto->m_code.data() + ins->b;
                NEXT();
            }
            // Records the current stack height and the handler pc b. The per-frame count lets
            // OP_RETURN drop the frame's traps.
            CASE(OP_TRAP)
            m_traps.push_back(SQTrap{sp - m_stack, ins->b});
            ++ci->m_traps;
            DISPATCH();
            // Removes b traps, both from the VM and from this frame's count.
            CASE(OP_POPTRAP)
            for (SQInteger t = 0; t < ins->b; ++t)
                m_traps.pop_back();
            ci->m_traps -= ins->b;
            DISPATCH();
            CASE(OP_THROW)
            {
                SAVE();
                SQObjectPtr err = sp[-1];
                RaiseObject(err);
            }
            CASE(OP_CLOSE) CloseOuters(ci->m_base + ins->b);
            DISPATCH();
            // Outers on the slots about to be popped are closed first, since they still point at
            // those slots.
            CASE(OP_POPN)
            if (m_openOuters)
                CloseOuters(sp - ins->b - m_stack);
            for (SQInteger n = 0; n < ins->b; ++n)
                POP1();
            DISPATCH();
            CASE(OP_LOADCALLEE)* sp++ = ci->m_callee;
            DISPATCH();
        // OP_COUNT is not an instruction. Reaching it raises "invalid instruction" below.
        case OP_COUNT:
            break;
        }
        SAVE();
        Raise("invalid instruction");
    // Entered from DISPATCH only while m_slowDispatch is set. The instruction budget is charged
    // first, then debug hooks run unless one is already running.
    slow_dispatch:
        if (m_ss->m_budgetOn && --m_ss->m_budget < 0)
        {
            SAVE();
            if (!m_ss->m_budgetHook)
                Raise("instruction budget exceeded");
            // The budget is refilled before the hook runs, so a hook that succeeds grants another
            // full interval.
            m_ss->m_budget = m_ss->m_budgetInterval;
            if (SQ_FAILED(m_ss->m_budgetHook(this)))
            {
                m_ss->m_budget = 0; // ask again at the next instruction, even if the error is caught
                SQObjectPtr error = m_lastError;
                RaiseObject(error);
            }
        }
        if (!m_inHook && (m_nativeHook || m_debugHook._type != OT_NULL))
        {
            SAVE();
            DebugEvents(ins);
        }
        // Execution resumes with the handler of the same instruction that detoured here.
        goto* kLabels[ins->op];
    }
#undef ins
#undef CASE
#undef DISPATCH
#undef NEXT
#undef LOADFRAME
#undef SAVE
#undef POP1
}
