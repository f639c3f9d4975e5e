// C API: VM lifecycle, stack, values, calls, compilation, debugging and references.
#include "SqApiCommon.h"

#include <cstring>
#include <new>

namespace
{
// Returned unchanged by sq_suspendvm, which touches no VM state itself.
constexpr SQInteger kSuspendFlag = -666;
// Shared null object that At returns by reference for a bad index. Because it is static, the
// reference stays valid after At returns.
const SQObjectPtr kNull;

// Cursor over in-memory source text for sq_compilebuffer. m_data is the text, m_size is how many
// characters to hand out, and m_pos is the next one to read.
struct BufferReader
{
    const SQChar* m_data;
    SQInteger m_size;
    SQInteger m_pos;
};

// Lexer read callback. It returns the next byte as 1..255, returns 0 once m_size characters have
// been read, and returns -1 for a NUL byte. With size 3 over "a\0b", calls yield 'a', -1, 'b',
// then 0 from then on.
SQInteger ReadBuffer(SQUserPointer up)
{
    BufferReader* r = static_cast<BufferReader*>(up);
    if (r->m_pos >= r->m_size)
        return 0;
    // The cast to unsigned char keeps bytes above 127 positive, so they never come back as
    // negative values that could be mistaken for -1.
    unsigned char c = static_cast<unsigned char>(r->m_data[r->m_pos++]);
    return c == 0 ? -1 : c; // an embedded NUL is read as a bad character, not as the end
}

// Reads a slot by API index and falls back to kNull for index 0 or any index beyond the frame. The
// getters below then report a type error ("not a string") instead of reading outside the frame.
const SQObject& At(SQVM* v, SQInteger idx)
{
    return ValidIndex(v, idx) ? v->StackAt(idx) : kNull;
}
} // namespace

// Stores msg as a new VM string in m_lastError, where sq_getlasterror can push it, and returns
// SQ_ERROR for the caller to pass straight back.
SQRESULT ApiError(SQVM* v, const char* msg)
{
    v->m_lastError = MakeString(v->m_ss->NewString(msg));
    return SQ_ERROR;
}

// Creates the shared state and the root VM. Init receives the VM, and the root table exists before
// RegisterBaseLib runs.
HSQUIRRELVM sq_open(SQInteger initialstacksize)
{
    (void)initialstacksize; // the stack is reserved at its maximum size and grows on use
    SQSharedState* ss = new SQSharedState();
    SQVM* v = new SQVM(ss);
    // This count is the one that the decrement in sq_close releases, destroying the root VM.
    ++v->m_ref;
    ss->Init(v);
    v->m_root = SQObjectPtr(OT_TABLE, SQTable::Create(ss, 0));
    RegisterBaseLib(v);
    return v;
}

// Makes a VM that shares friendvm's shared state, root table, error handler and foreign pointer.
// It returns null if allocating the VM throws bad_alloc.
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize)
{
    (void)initialstacksize;
    SQVM* v;
    try
    {
        v = new SQVM(friendvm->m_ss);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    v->m_root = friendvm->m_root;
    v->m_errorHandler = friendvm->m_errorHandler;
    v->m_foreignPtr = friendvm->m_foreignPtr; // hosts find their own state from any thread
    // The pushed thread object is what the host holds. Popping it without storing it elsewhere
    // drops the thread's last reference.
    friendvm->Push(SQObjectPtr(OT_THREAD, v));
    return v;
}

// For any VM other than the root, this returns at once. For the root it marks the state as
// closing, finalizes the VM, drops the shared roots and collects. It then runs the remaining
// instance hooks, then the shared and VM release hooks, and deletes the shared state only when
// nothing else is left.
void sq_close(HSQUIRRELVM v)
{
    SQSharedState* ss = v->m_ss;
    if (v != ss->m_rootVM)
        return; // threads die with their last reference
    ss->m_closing = true;
    v->Finalize();
    // Nulling the registry, constants, host reference table and type delegates first lets the
    // following Collect reclaim everything reachable only through them, including objects pinned
    // with sq_addref.
    for (SQObjectPtr* o :
         {&ss->m_registry, &ss->m_consts, &ss->m_refs, &ss->m_tableDelegate, &ss->m_arrayDelegate,
          &ss->m_stringDelegate, &ss->m_numberDelegate, &ss->m_closureDelegate, &ss->m_generatorDelegate,
          &ss->m_threadDelegate, &ss->m_classDelegate, &ss->m_instanceDelegate, &ss->m_weakrefDelegate})
        o->Null();
    ss->Collect(nullptr);
    // Objects still held by handles the host never released: their hooks still run once.
    for (SQCollectable* c = ss->m_gcHead; c; c = c->m_gcnext)
    {
        if (c->GetType() == OT_INSTANCE)
        {
            SQInstance* inst = static_cast<SQInstance*>(c);
            if (inst->m_hook)
            {
                SQRELEASEHOOK hook = inst->m_hook;
                // The hook is cleared before the call, so it runs at most once for this instance.
                // Its second argument is the instance's userdata size.
                inst->m_hook = nullptr;
                hook(inst->m_userpointer, SQInteger(inst->m_userdata.size()));
            }
        }
    }
    // The root VM must be alone on the collectable list, at its head with no successor. Otherwise
    // some objects still live in the shared state, and it is not deleted.
    bool leaked = ss->m_gcHead != v || v->m_gcnext != nullptr;
    // The shared hook runs before the VM hook. Both receive size 0, and both run before the VM is
    // destroyed.
    if (ss->m_releaseHook)
        ss->m_releaseHook(ss->m_foreignPtr, 0);
    if (v->m_releaseHook)
        v->m_releaseHook(v->m_foreignPtr, 0);
    // Drops the count taken in sq_open.
    if (--v->m_ref == 0)
        v->Destroy();
    if (!leaked)
        delete ss;
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p)
{
    v->m_foreignPtr = p;
}
SQUserPointer sq_getforeignptr(HSQUIRRELVM v)
{
    return v->m_foreignPtr;
}
void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p)
{
    v->m_ss->m_foreignPtr = p;
}
SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v)
{
    return v->m_ss->m_foreignPtr;
}
void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook)
{
    v->m_releaseHook = hook;
}
SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v)
{
    return v->m_releaseHook;
}
void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook)
{
    v->m_ss->m_releaseHook = hook;
}
SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v)
{
    return v->m_ss->m_releaseHook;
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc)
{
    v->m_ss->m_printFunc = printfunc;
    v->m_ss->m_errorFunc = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v)
{
    return v->m_ss->m_printFunc;
}
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v)
{
    return v->m_ss->m_errorFunc;
}

SQRESULT sq_suspendvm(HSQUIRRELVM v)
{
    (void)v;
    return kSuspendFlag;
}

// Only a suspended VM can be woken. With resumedret or throwerror set, the top value is popped and
// handed to Resume; with retval, the result of the resumed run is pushed.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror)
{
    if (v->m_state != SQ_VMSTATE_SUSPENDED)
        return ApiError(v, "cannot resume a vm that is not running any code");
    SQObjectPtr value;
    if (resumedret || throwerror)
    {
        SQ_CHECK_TOP(v, 1);
        value = v->Top();
        v->Pop();
    }
    SQObjectPtr result;
    if (!v->Resume(value, result, raiseerror != 0, throwerror != 0))
        return SQ_ERROR;
    if (retval)
        v->Push(result);
    return SQ_OK;
}

SQInteger sq_getvmstate(HSQUIRRELVM v)
{
    return v->m_state;
}
SQInteger sq_getversion()
{
    return SQUIRREL_VERSION_NUMBER;
}

// On success the compiled closure is pushed; on failure nothing is pushed.
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename, SQBool raiseerror)
{
    SQObjectPtr closure;
    if (!CompileScript(v, read, p, sourcename, raiseerror != 0, closure))
        return SQ_ERROR;
    v->Push(closure);
    return SQ_OK;
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename, SQBool raiseerror)
{
    // A negative size means s is NUL-terminated, so its strlen is used. With an explicit size,
    // embedded NULs reach the lexer as -1 and do not end the read.
    BufferReader reader{s, size < 0 ? SQInteger(strlen(s)) : size, 0};
    return sq_compile(v, ReadBuffer, &reader, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable)
{
    v->m_ss->m_debugInfo = enable != 0;
}
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable)
{
    v->m_ss->m_notifyAllExceptions = enable != 0;
}
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f)
{
    v->m_ss->m_compilerErrorHandler = f;
}

// An invalid idx pushes null rather than failing.
void sq_push(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr o = At(v, idx);
    v->Push(o);
}

// Clamps n to the values in the frame, so popping 5 from a frame holding 2 pops 2. It never
// removes slots below m_stackBase.
void sq_pop(HSQUIRRELVM v, SQInteger n)
{
    SQInteger avail = v->m_top - v->m_stackBase;
    v->Pop(n < avail ? n : avail);
}

void sq_poptop(HSQUIRRELVM v)
{
    sq_pop(v, 1);
}

void sq_remove(HSQUIRRELVM v, SQInteger idx)
{
    if (!ValidIndex(v, idx))
        return;
    // Converts to an absolute slot. Positive indices count from the base starting at 1, negative
    // ones from the top: with base 10 and top 14, idx 2 gives 11 and idx -1 gives 13. Higher slots
    // then shift down one, and the duplicated last slot is popped.
    SQInteger abs = idx > 0 ? v->m_stackBase + idx - 1 : v->m_top + idx;
    for (SQInteger i = abs; i < v->m_top - 1; ++i)
        v->m_stack[i] = std::move(v->m_stack[i + 1]);
    v->Pop();
}

SQInteger sq_gettop(HSQUIRRELVM v)
{
    return v->m_top - v->m_stackBase;
}

// A negative newtop becomes 0. If the stack cannot grow, nothing changes. Shrinking pops; growing
// nulls each new slot, so no stale values appear.
void sq_settop(HSQUIRRELVM v, SQInteger newtop)
{
    if (newtop < 0)
        newtop = 0;
    SQInteger target = v->m_stackBase + newtop;
    if (!v->TryEnsureStack(target))
        return;
    while (v->m_top > target)
        v->Pop();
    while (v->m_top < target)
        v->m_stack[v->m_top++].Null();
}

// Ensures room for nsize slots above the current top, not above the base.
SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize)
{
    if (!v->TryEnsureStack(v->m_top + nsize))
        return ApiError(v, "stack overflow");
    return SQ_OK;
}

// Compares slot -2 against slot -1. It also returns 0 when fewer than two values are present or
// the comparison raises, so 0 does not always mean equal.
SQInteger sq_cmp(HSQUIRRELVM v)
{
    if (v->m_top - v->m_stackBase < 2)
        return 0;
    try
    {
        return v->Compare(v->StackAt(-2), v->StackAt(-1));
    }
    catch (const SQVMError&)
    {
        return 0;
    }
}

// Pushes onto dest the value read from src's frame; an invalid idx pushes null.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx)
{
    SQObjectPtr o = At(src, idx);
    dest->Push(o);
}

// A null s pushes null, and a negative len measures s with strlen.
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len)
{
    if (!s)
    {
        v->Push(SQObjectPtr());
        return;
    }
    v->Push(MakeString(v->m_ss->NewString(s, len < 0 ? SQInteger(strlen(s)) : len)));
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f)
{
    v->Push(SQObjectPtr(f));
}
void sq_pushinteger(HSQUIRRELVM v, SQInteger n)
{
    v->Push(SQObjectPtr(n));
}
void sq_pushbool(HSQUIRRELVM v, SQBool b)
{
    v->Push(SQObjectPtr(b != 0));
}
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p)
{
    v->Push(SQObjectPtr(p));
}
void sq_pushnull(HSQUIRRELVM v)
{
    v->Push(SQObjectPtr());
}
void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread)
{
    v->Push(SQObjectPtr(OT_THREAD, thread));
}
void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj)
{
    v->Push(obj);
}

// An invalid index reports the type of kNull.
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx)
{
    return At(v, idx)._type;
}

// Pushes the type name as a new value and leaves the inspected slot in place.
SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    return Guard(v,
                 [&]
                 {
                     SQObjectPtr o = v->StackAt(idx), res;
                     v->TypeOf(o, res);
                     v->Push(res);
                     return SQRESULT(SQ_OK);
                 });
}

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    return Guard(v,
                 [&]
                 {
                     SQObjectPtr o = v->StackAt(idx), res;
                     v->ToString(o, res);
                     v->Push(res);
                     return SQRESULT(SQ_OK);
                 });
}

// An invalid index reads kNull, so it is reported as false.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b)
{
    *b = IsFalse(At(v, idx)) ? SQFalse : SQTrue;
}

// *c points at the string object's own characters, not a copy. size is optional.
SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar** c, SQInteger* size)
{
    const SQObject& o = At(v, idx);
    if (o._type != OT_STRING)
        return ApiError(v, "not a string");
    *c = _string(o)->m_val;
    if (size)
        *size = _string(o)->m_len;
    return SQ_OK;
}

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c)
{
    return sq_getstringandsize(v, idx, c, nullptr);
}

// Accepts integers and floats, with floats converted by ToInteger. Bools are accepted too and read
// from their integer field.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i)
{
    const SQObject& o = At(v, idx);
    if (o._type & SQOBJECT_NUMERIC)
    {
        *i = ToInteger(o);
        return SQ_OK;
    }
    if (o._type == OT_BOOL)
    {
        *i = _integer(o);
        return SQ_OK;
    }
    return ApiError(v, "not a number");
}

// Unlike sq_getinteger, this rejects bools.
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f)
{
    const SQObject& o = At(v, idx);
    if (!(o._type & SQOBJECT_NUMERIC))
        return ApiError(v, "not a number");
    *f = ToFloat(o);
    return SQ_OK;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b)
{
    const SQObject& o = At(v, idx);
    if (o._type != OT_BOOL)
        return ApiError(v, "not a bool");
    *b = _integer(o) ? SQTrue : SQFalse;
    return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread)
{
    const SQObject& o = At(v, idx);
    if (o._type != OT_THREAD)
        return ApiError(v, "not a thread");
    *thread = _thread(o);
    return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p)
{
    const SQObject& o = At(v, idx);
    if (o._type != OT_USERPOINTER)
        return ApiError(v, "not a userpointer");
    *p = _userpointer(o);
    return SQ_OK;
}

// Uses the same hash the table uses for keys; an invalid index hashes kNull.
SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx)
{
    return SQTable::HashKey(At(v, idx));
}

// One buffer serves every VM of the shared state and holds at least minsize+1 bytes. It grows with
// 50% plus 64 bytes of headroom: minsize 100 on an empty pad wants 101 and resizes to 215. A later
// larger request can move it, which invalidates earlier pointers.
SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize)
{
    std::vector<char>& pad = v->m_ss->m_scratch;
    size_t want = size_t(minsize > 0 ? minsize : 0) + 1;
    if (pad.size() < want)
        pad.resize(want + want / 2 + 64);
    return pad.data();
}

// Expects the callee followed by params values, the first being this. With params 2 and stack
// [..., f, this, a], base points at this and the callee sits at base-1.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror)
{
    SQ_CHECK_TOP(v, params + 1);
    SQInteger base = v->m_top - params;
    SQObjectPtr callee = v->m_stack[base - 1];
    SQObjectPtr result;
    if (!v->Call(callee, params, base, result, raiseerror != 0))
        return SQ_ERROR;
    if (retval)
        v->Push(result);
    return SQ_OK;
}

// Always passes retval and raiseerror as true, and reports success as 1 rather than SQ_OK.
SQRESULT sq_tailcall(HSQUIRRELVM v, SQInteger nparams)
{
    SQRESULT r = sq_call(v, nparams, SQTrue, SQTrue);
    return SQ_FAILED(r) ? r : 1;
}

// The top must be a generator. It stays on the stack, and with retval the resumed value is pushed
// above it.
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror)
{
    (void)raiseerror;
    SQ_CHECK_TOP(v, 1);
    if (v->Top()._type != OT_GENERATOR)
        return ApiError(v, "only generators can be resumed");
    return Guard(v,
                 [&]
                 {
                     SQObjectPtr gen = v->Top(), result;
                     v->ResumeGenerator(_generator(gen), result);
                     if (retval)
                         v->Push(result);
                     return SQRESULT(SQ_OK);
                 });
}

// A null err is stored as an empty string, and m_errorHandled is cleared for the new error.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err)
{
    v->m_lastError = MakeString(v->m_ss->NewString(err ? err : ""));
    v->m_errorHandled = false;
    return SQ_ERROR;
}

// The top value itself becomes the error and is popped.
SQRESULT sq_throwobject(HSQUIRRELVM v)
{
    SQ_CHECK_TOP(v, 1);
    v->m_lastError = v->Top();
    v->m_errorHandled = false;
    v->Pop();
    return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v)
{
    v->m_lastError.Null();
}
void sq_getlasterror(HSQUIRRELVM v)
{
    v->Push(v->m_lastError);
}

SQRESULT sq_getcallee(HSQUIRRELVM v)
{
    if (v->m_calls.empty())
        return ApiError(v, "no closure in the calls stack");
    v->Push(v->m_calls.back().m_callee);
    return SQ_OK;
}

// Level 0 is the innermost call. ip points past the last executed instruction, hence the -1. Only
// locals whose range covers pc and whose name does not start with '@' are counted, and idx numbers
// them in m_locals order. A match pushes its value and returns its name; no match returns null.
const SQChar* sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx)
{
    if (level >= v->m_calls.size())
        return nullptr;
    const SQCallInfo& ci = v->m_calls[v->m_calls.size() - 1 - level];
    if (ci.m_callee._type != OT_CLOSURE)
        return nullptr;
    SQFunctionProto* p = _closure(ci.m_callee)->m_proto;
    SQInteger pc = SQInteger(ci.m_ip - p->m_code.data()) - 1;
    SQUnsignedInteger n = 0;
    for (const SQLocalVarInfo& l : p->m_locals)
    {
        if (pc >= l.m_startPc && pc < l.m_endPc && _string(l.m_name)->m_val[0] != '@')
        {
            if (n++ == idx)
            {
                v->Push(v->m_stack[ci.m_base + l.m_slot]);
                return _string(l.m_name)->m_val;
            }
        }
    }
    return nullptr;
}

// Native frames keep the "NATIVE" source and line -1, and a native closure can supply only its
// name. A bad level returns SQ_ERROR without setting the last error.
SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si)
{
    if (level < 0 || size_t(level) >= v->m_calls.size())
        return SQ_ERROR;
    const SQCallInfo& ci = v->m_calls[v->m_calls.size() - 1 - size_t(level)];
    si->funcname = "unknown";
    si->source = "NATIVE";
    si->line = -1;
    if (ci.m_callee._type == OT_CLOSURE)
    {
        SQFunctionProto* p = _closure(ci.m_callee)->m_proto;
        if (p->m_name._type == OT_STRING)
            si->funcname = _string(p->m_name)->m_val;
        if (p->m_sourceName._type == OT_STRING)
            si->source = _string(p->m_sourceName)->m_val;
        si->line = p->GetLine(SQInteger(ci.m_ip - p->m_code.data()) - 1);
    }
    else if (ci.m_callee._type == OT_NATIVECLOSURE)
    {
        SQNativeClosure* nc = _nativeclosure(ci.m_callee);
        if (nc->m_name._type == OT_STRING)
            si->funcname = _string(nc->m_name)->m_val;
    }
    return SQ_OK;
}

// Only script closures qualify. The line is the function's own m_line, not the current line.
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo* fi)
{
    if (level < 0 || size_t(level) >= v->m_calls.size())
        return ApiError(v, "the level doesn't exist");
    const SQCallInfo& ci = v->m_calls[v->m_calls.size() - 1 - size_t(level)];
    if (ci.m_callee._type != OT_CLOSURE)
        return ApiError(v, "the object is not a closure");
    SQFunctionProto* p = _closure(ci.m_callee)->m_proto;
    fi->funcid = p;
    fi->name = p->m_name._type == OT_STRING ? _string(p->m_name)->m_val : "unknown";
    fi->source = p->m_sourceName._type == OT_STRING ? _string(p->m_sourceName)->m_val : "unknown";
    fi->line = p->m_line;
    return SQ_OK;
}

// The top value becomes the script debug hook and is popped. An empty frame changes nothing.
void sq_setdebughook(HSQUIRRELVM v)
{
    if (v->m_top - v->m_stackBase < 1)
        return;
    v->SetDebugHook(v->Top(), nullptr);
    v->Pop();
}

void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook)
{
    v->SetDebugHook(SQObjectPtr(), hook);
}

// A positive budget turns counting on; 0 or a negative value turns it off. Either way any budget
// hook is dropped, so this call and sq_setbudgethook replace each other. Slow dispatch is
// re-evaluated after every change.
void sq_setinstructionbudget(HSQUIRRELVM v, SQInteger budget)
{
    v->m_ss->m_budget = budget;
    v->m_ss->m_budgetOn = budget > 0;
    v->m_ss->m_budgetHook = nullptr;
    v->m_ss->UpdateSlowDispatch();
}

// Needs a non-null hook and a positive interval, otherwise counting is turned off. The counter
// starts at the interval.
void sq_setbudgethook(HSQUIRRELVM v, SQInteger interval, SQBUDGETHOOK hook)
{
    const bool on = hook && interval > 0;
    v->m_ss->m_budgetHook = on ? hook : nullptr;
    v->m_ss->m_budgetInterval = on ? interval : 0;
    v->m_ss->m_budget = v->m_ss->m_budgetInterval;
    v->m_ss->m_budgetOn = on;
    v->m_ss->UpdateSlowDispatch();
}

void sq_setmemorylimit(HSQUIRRELVM v, SQUnsignedInteger bytes)
{
    v->m_ss->m_memory->m_limit = size_t(bytes);
}

SQUnsignedInteger sq_getmemoryused(HSQUIRRELVM v)
{
    return SQUnsignedInteger(v->m_ss->m_memory->m_used);
}

// Returns the refused flag and clears it, so each refusal is reported once.
SQBool sq_takememoryrefused(HSQUIRRELVM v)
{
    const bool refused = v->m_ss->m_memory->m_refused;
    v->m_ss->m_memory->m_refused = false;
    return refused ? SQTrue : SQFalse;
}

SQInteger sq_collectgarbage(HSQUIRRELVM v)
{
    return v->m_ss->Collect(nullptr);
}

// Pushes the objects that Collect gathered as a new array, or null when it gathered none.
SQRESULT sq_resurrectunreachable(HSQUIRRELVM v)
{
    std::vector<SQObjectPtr> objs;
    v->m_ss->Collect(&objs);
    if (objs.empty())
    {
        v->Push(SQObjectPtr());
        return SQ_OK;
    }
    SQArray* a = new SQArray(v->m_ss, 0);
    a->m_values.assign(objs.begin(), objs.end());
    v->Push(SQObjectPtr(OT_ARRAY, a));
    return SQ_OK;
}

// Always fails; both callbacks are ignored.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up)
{
    (void)writef;
    (void)up;
    return ApiError(v, "closure serialization is not supported");
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up)
{
    (void)readf;
    (void)up;
    return ApiError(v, "closure serialization is not supported");
}

// Copies the slot into the handle without adding a host reference; sq_addref pins it.
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po)
{
    SQ_CHECK_INDEX(v, idx);
    *po = v->StackAt(idx);
    return SQ_OK;
}

// Host references are counted in the shared m_refs table, keyed by the object. Types that are not
// refcounted are ignored. The first addref stores 1 and each further one adds 1.
void sq_addref(HSQUIRRELVM v, HSQOBJECT* po)
{
    if (!ISREFCOUNTED(po->_type))
        return;
    SQTable* refs = _table(v->m_ss->m_refs);
    SQObjectPtr count;
    SQInteger n = refs->Get(*po, count) ? _integer(count) : 0;
    refs->NewSlot(*po, SQObjectPtr(n + 1));
}

// Returns true when no host reference remains: the type is not refcounted, m_refs is no longer a
// table, the object is absent, or this call removes its last count. A count of 2 becomes 1 and
// returns false.
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po)
{
    if (!ISREFCOUNTED(po->_type) || v->m_ss->m_refs._type != OT_TABLE)
        return SQTrue;
    SQTable* refs = _table(v->m_ss->m_refs);
    SQObjectPtr count;
    if (!refs->Get(*po, count))
        return SQTrue;
    if (_integer(count) > 1)
    {
        refs->Set(*po, SQObjectPtr(_integer(count) - 1));
        return SQFalse;
    }
    refs->Remove(*po);
    return SQTrue;
}

// Returns 0 for types that are not refcounted and for objects never pinned.
SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT* po)
{
    if (!ISREFCOUNTED(po->_type))
        return 0;
    SQObjectPtr count;
    return _table(v->m_ss->m_refs)->Get(*po, count) ? SQUnsignedInteger(_integer(count)) : 0;
}

// Clears the handle without releasing any reference it held.
void sq_resetobject(HSQOBJECT* po)
{
    po->_type = OT_NULL;
    po->_unVal.raw = 0;
}

// Each objto* helper returns null or 0 when the handle holds the wrong type.
const SQChar* sq_objtostring(const HSQOBJECT* o)
{
    return o->_type == OT_STRING ? _string(*o)->m_val : nullptr;
}
SQBool sq_objtobool(const HSQOBJECT* o)
{
    return IsFalse(*o) ? SQFalse : SQTrue;
}
SQInteger sq_objtointeger(const HSQOBJECT* o)
{
    return (o->_type & SQOBJECT_NUMERIC) ? ToInteger(*o) : 0;
}
SQFloat sq_objtofloat(const HSQOBJECT* o)
{
    return (o->_type & SQOBJECT_NUMERIC) ? ToFloat(*o) : 0;
}
SQUserPointer sq_objtouserpointer(const HSQOBJECT* o)
{
    return o->_type == OT_USERPOINTER ? _userpointer(*o) : nullptr;
}

// An instance reports its class's typetag; other types fail.
SQRESULT sq_getobjtypetag(const HSQOBJECT* o, SQUserPointer* typetag)
{
    switch (o->_type)
    {
    case OT_INSTANCE:
        *typetag = _instance(*o)->m_class->m_typetag;
        return SQ_OK;
    case OT_CLASS:
        *typetag = _class(*o)->m_typetag;
        return SQ_OK;
    case OT_USERDATA:
        *typetag = _userdata(*o)->m_typetag;
        return SQ_OK;
    default:
        return SQ_ERROR;
    }
}

// Only a closure, a native closure or null becomes the handler. Any other top value is popped and
// ignored.
void sq_seterrorhandler(HSQUIRRELVM v)
{
    if (v->m_top - v->m_stackBase < 1)
        return;
    SQObjectPtr& o = v->Top();
    if (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE || o._type == OT_NULL)
        v->m_errorHandler = o;
    v->Pop();
}
