// Base library functions that live in the VM (print, assert, compilestring, newthread, ...).
#include "SqDelegates.h"

#include <cstring>

namespace
{
// ARG(n) reads stack slot n of the current native call. Slot 1 holds `this` (the parameter counts
// in kBaseFuncs include it), so the first script argument is ARG(2).
#define ARG(n) v->StackAt(n)

// This is the native-function convention for one result: the value goes on top of the stack and
// the returned 1 tells the caller to take it.
SQInteger Return(SQVM* v, const SQObject& o)
{
    v->Push(o);
    return 1;
}

// Output goes only through the host's print callback. With no callback set, the argument is still
// converted but nothing is written. Returning 0 gives the script null.
SQInteger base_print(HSQUIRRELVM v)
{
    SQObjectPtr s;
    v->ToString(ARG(2), s);
    if (v->m_ss->m_printFunc)
        v->m_ss->m_printFunc(v, "%s", _string(s)->m_val);
    return 0;
}

SQInteger base_error(HSQUIRRELVM v)
{
    SQObjectPtr s;
    v->ToString(ARG(2), s);
    if (v->m_ss->m_errorFunc)
        v->m_ss->m_errorFunc(v, "%s", _string(s)->m_val);
    return 0;
}

// Any value that is not false passes, and the call returns null.
SQInteger base_assert(HSQUIRRELVM v)
{
    if (!IsFalse(ARG(2)))
        return 0;
    // The top-to-base distance counts the arguments including `this`, so 3 or more means a message
    // argument was passed. For example, `assert(x, 42)` stores the string form of 42 as the error.
    if (v->m_top - v->m_stackBase >= 3)
    {
        SQObjectPtr msg;
        v->ToString(ARG(3), msg);
        v->m_lastError = msg;
    }
    else
    {
        v->m_lastError = MakeString(v->m_ss->NewString("assertion failed"));
    }
    // The fresh error is recorded in m_lastError, and returning SQ_ERROR makes the VM raise it.
    v->m_errorHandled = false;
    return SQ_ERROR;
}

SQInteger base_getroottable(HSQUIRRELVM v)
{
    return Return(v, v->m_root);
}
SQInteger base_getconsttable(HSQUIRRELVM v)
{
    return Return(v, v->m_ss->m_consts);
}

SQInteger base_setroottable(HSQUIRRELVM v)
{
    // The old root is captured first so that it can be returned as the result, letting the script
    // restore it later.
    SQObjectPtr old = v->m_root;
    if (ARG(2)._type != OT_TABLE && ARG(2)._type != OT_NULL)
        v->Raise("wrong type");
    v->m_root = ARG(2);
    return Return(v, old);
}

SQInteger base_setconsttable(HSQUIRRELVM v)
{
    SQObjectPtr old = v->m_ss->m_consts;
    // The ".t" type mask in kBaseFuncs already restricts the argument to a table, so there is no
    // check here, unlike setroottable.
    v->m_ss->m_consts = ARG(2);
    return Return(v, old);
}

SQInteger base_seterrorhandler(HSQUIRRELVM v)
{
    v->m_errorHandler = ARG(2);
    return 0;
}

SQInteger base_setdebughook(HSQUIRRELVM v)
{
    v->SetDebugHook(ARG(2), nullptr);
    return 0;
}

SQInteger base_enabledebuginfo(HSQUIRRELVM v)
{
    // The flag is set only for a value that is neither null nor false.
    v->m_ss->m_debugInfo = ARG(2)._type != OT_NULL && !IsFalse(ARG(2));
    return 0;
}

SQInteger base_type(HSQUIRRELVM v)
{
    return Return(v, MakeString(v->m_ss->NewString(GetTypeName(ARG(2)._type))));
}

SQInteger base_compilestring(HSQUIRRELVM v)
{
    // The ".ss" mask guarantees that both the source and the optional name are strings, so the
    // casts are valid.
    const char* name = v->m_top - v->m_stackBase >= 3 ? _string(ARG(3))->m_val : "unnamedbuffer";
    SQObjectPtr src = ARG(2);
    // On success sq_compilebuffer leaves the compiled closure on the stack, and `return 1` hands
    // it to the script. On failure the error is already recorded, so SQ_ERROR only propagates it.
    if (SQ_FAILED(sq_compilebuffer(v, _string(src)->m_val, _string(src)->m_len, name, SQFalse)))
        return SQ_ERROR;
    return 1;
}

SQInteger base_array(HSQUIRRELVM v)
{
    // The size must lie in [0, 2^24], which is [0, 16777216]. Elements start as null. A third
    // argument fills every slot with that value, so `array(3, 0)` gives `[0, 0, 0]`.
    SQInteger n = ToInteger(ARG(2));
    if (n < 0)
        v->Raise("negative size");
    if (n > (SQInteger(1) << 24))
        v->Raise("array size too large");
    SQArray* a = new SQArray(v->m_ss, n);
    SQObjectPtr arr(OT_ARRAY, a);
    if (v->m_top - v->m_stackBase >= 3)
        for (SQObjectPtr& o : a->m_values)
            o = ARG(3);
    return Return(v, arr);
}

SQInteger base_newthread(HSQUIRRELVM v)
{
    SQObjectPtr fn = ARG(2);
    // The new thread gets an initial stack of 1024 slots and stays on v's stack as this function's
    // result.
    HSQUIRRELVM t = sq_newthread(v, 1024);
    if (!t)
        v->Raise("cannot create a thread: out of memory");
    // The function is pushed onto the new thread's own stack, so the thread starts out holding the
    // function it will run.
    t->Push(fn);
    return 1;
}

SQInteger base_suspend(HSQUIRRELVM v)
{
    // The value is handed to whoever resumes the thread. With no argument it is null.
    if (v->m_top - v->m_stackBase < 2)
        v->Push(SQObjectPtr());
    else
        v->Push(ARG(2));
    return sq_suspendvm(v);
}

SQInteger base_callee(HSQUIRRELVM v)
{
    // The last call frame belongs to this native call itself, so the frame before it is the
    // caller. With fewer than two frames there is no script caller.
    if (v->m_calls.size() < 2)
        v->Raise("no closure in the calls stack");
    return Return(v, v->m_calls[v->m_calls.size() - 2].m_callee);
}

SQInteger base_collectgarbage(HSQUIRRELVM v)
{
    return Return(v, SQObjectPtr(sq_collectgarbage(v)));
}

SQInteger base_resurrectunreachable(HSQUIRRELVM v)
{
    // The function returns 1 because sq_resurrectunreachable leaves its result on v's stack.
    sq_resurrectunreachable(v);
    return 1;
}

SQInteger base_dummy(HSQUIRRELVM v)
{
    (void)v;
    return 0;
}
} // namespace

// Pushes the stack information table of `level` of thread `t` onto `v`, or null.
SQInteger PushStackInfos(SQVM* v, SQVM* t, SQInteger level)
{
    // A level beyond the call stack makes sq_stackinfos fail, and the result is null rather than
    // an error.
    SQStackInfos si;
    if (SQ_FAILED(sq_stackinfos(t, level, &si)))
    {
        v->Push(SQObjectPtr());
        return 1;
    }
    SQSharedState* ss = v->m_ss;
    SQObjectPtr res(OT_TABLE, SQTable::Create(ss, 4));
    SQTable* tab = _table(res);
    tab->NewSlot(MakeString(ss->NewString("func")), MakeString(ss->NewString(si.funcname)));
    tab->NewSlot(MakeString(ss->NewString("src")), MakeString(ss->NewString(si.source)));
    tab->NewSlot(MakeString(ss->NewString("line")), SQObjectPtr(si.line));
    SQObjectPtr locals(OT_TABLE, SQTable::Create(ss, 0));
    // Each sq_getlocal call pushes the local's value onto thread t. That value is popped from t
    // and stored in a table owned by v, because t and v may be different threads. A null name ends
    // the list.
    for (SQUnsignedInteger i = 0;; ++i)
    {
        const SQChar* name = sq_getlocal(t, SQUnsignedInteger(level), i);
        if (!name)
            break;
        SQObjectPtr val = t->Top();
        t->Pop();
        _table(locals)->NewSlot(MakeString(ss->NewString(name)), val);
    }
    tab->NewSlot(MakeString(ss->NewString("locals")), locals);
    v->Push(res);
    return 1;
}

namespace
{
SQInteger base_getstackinfos(HSQUIRRELVM v)
{
    // The same thread is inspected and receives the result.
    return PushStackInfos(v, v, ToInteger(ARG(2)));
}

// Each entry gives a name, a function, a parameter count that includes `this`, and a type mask. A
// negative count means at least that many parameters. In the masks '.' means any type, 's' string,
// 'n' number, 't' table and 'c' closure. The all-null entry ends the list.
const SQRegEntry kBaseFuncs[] = {{"print", base_print, 2, nullptr},
                                 {"error", base_error, 2, nullptr},
                                 {"assert", base_assert, -2, nullptr},
                                 {"getroottable", base_getroottable, 1, nullptr},
                                 {"setroottable", base_setroottable, 2, nullptr},
                                 {"getconsttable", base_getconsttable, 1, nullptr},
                                 {"setconsttable", base_setconsttable, 2, ".t"},
                                 {"seterrorhandler", base_seterrorhandler, 2, nullptr},
                                 {"setdebughook", base_setdebughook, 2, nullptr},
                                 {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
                                 {"type", base_type, 2, nullptr},
                                 {"compilestring", base_compilestring, -2, ".ss"},
                                 {"array", base_array, -2, ".n"},
                                 {"newthread", base_newthread, 2, ".c"},
                                 {"suspend", base_suspend, -1, nullptr},
                                 {"callee", base_callee, 1, nullptr},
                                 {"collectgarbage", base_collectgarbage, 1, nullptr},
                                 {"resurrectunreachable", base_resurrectunreachable, 1, nullptr},
                                 {"getstackinfos", base_getstackinfos, 2, ".n"},
                                 {"dummy", base_dummy, 0, nullptr},
                                 {nullptr, nullptr, 0, nullptr}};
} // namespace

// The root must already be a table. Every function in kBaseFuncs is copied into it, followed by
// integer and string constants describing the build's version and type sizes.
void RegisterBaseLib(SQVM* v)
{
    SQSharedState* ss = v->m_ss;
    SQObjectPtr funcs = CreateFunctionTable(ss, kBaseFuncs);
    SQTable* root = _table(v->m_root);
    SQObjectPtr k, val;
    // Next returns the following iterator position, or a negative value once every slot has been
    // visited.
    for (SQInteger it = 0; (it = _table(funcs)->Next(it, k, val)) >= 0;)
        root->NewSlot(k, val);
    root->NewSlot(MakeString(ss->NewString("_versionnumber_")), SQObjectPtr(SQInteger(SQUIRREL_VERSION_NUMBER)));
    root->NewSlot(MakeString(ss->NewString("_version_")), MakeString(ss->NewString(SQUIRREL_VERSION)));
    root->NewSlot(MakeString(ss->NewString("_charsize_")), SQObjectPtr(SQInteger(sizeof(SQChar))));
    root->NewSlot(MakeString(ss->NewString("_intsize_")), SQObjectPtr(SQInteger(sizeof(SQInteger))));
    root->NewSlot(MakeString(ss->NewString("_floatsize_")), SQObjectPtr(SQInteger(sizeof(SQFloat))));
}
