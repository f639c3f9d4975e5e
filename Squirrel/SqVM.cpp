// VM lifecycle, calls and the interpreter loop.
#include "SqVM.h"

#include <sys/mman.h>

#include <cstdarg>
#include <cstdio>
#include <new>

namespace
{
// A native function returns this value to ask for the running thread to be suspended; CallNative
// checks for it after the function returns.
constexpr SQInteger kSuspendFlag = -666;

// Reserves `bytes` of address space; pages are only committed when touched.
void* ReserveLazily(size_t bytes)
{
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mem == MAP_FAILED)
        throw std::bad_alloc();
    return mem;
}
} // namespace

SQCallStack::SQCallStack(size_t capacity)
    : m_frames(static_cast<SQCallInfo*>(ReserveLazily(capacity * sizeof(SQCallInfo)))), m_end(m_frames),
      m_capacity(capacity)
{
}

SQCallStack::~SQCallStack()
{
    munmap(m_frames, m_capacity * sizeof(SQCallInfo));
}

SQVM::SQVM(SQSharedState* ss) : SQCollectable(ss)
{
    // Reserved once so slot pointers never move.
    m_stack = static_cast<SQObjectPtr*>(ReserveLazily(size_t(kMaxStack) * sizeof(SQObjectPtr)));
}

SQVM::~SQVM()
{
    // Finalize first releases what the slots hold. Only the m_stackInit slots that were ever
    // constructed are then destroyed, before the mapping is returned.
    Finalize();
    for (SQInteger i = 0; i < m_stackInit; ++i)
        m_stack[i].~SQObjectPtr();
    munmap(m_stack, size_t(kMaxStack) * sizeof(SQObjectPtr));
}

bool SQVM::TryEnsureStack(SQInteger newTop)
{
    // Outside the error handler, the top kErrorHandlerStack slots are held back, so after a stack
    // overflow the handler still has room to run. Returning false instead of raising lets CallWith
    // fail without throwing.
    if (newTop > kMaxStack - (m_inErrorHandler ? 0 : kErrorHandlerStack))
        return false;
    while (m_stackInit < newTop)
        new (&m_stack[m_stackInit++]) SQObjectPtr();
    return true;
}

void SQVM::GrowStack(SQInteger newTop)
{
    if (!TryEnsureStack(newTop))
        Raise("stack overflow");
}

void SQVM::Finalize()
{
    // Outers are closed before the slots are nulled, so closures keep the values their locals
    // held; CloseOuters(0) closes every open one.
    while (m_openOuters)
        CloseOuters(0);
    for (SQInteger i = 0; i < m_stackInit; ++i)
        m_stack[i].Null();
    m_top = 0;
    m_stackBase = 0;
    m_calls.clear();
    m_traps.clear();
    m_state = SQ_VMSTATE_IDLE; // nothing left to resume
    m_root.Null();
    m_lastError.Null();
    m_errorHandler.Null();
    SetDebugHook(SQObjectPtr(), nullptr);
}

void SQVM::Mark(std::vector<SQCollectable*>& gray)
{
    for (SQInteger i = 0; i < m_stackInit; ++i)
        MarkObject(m_stack[i], gray);
    for (const SQCallInfo& ci : m_calls)
        MarkObject(ci.m_callee, gray);
    MarkObject(m_root, gray);
    MarkObject(m_lastError, gray);
    MarkObject(m_errorHandler, gray);
    MarkObject(m_debugHook, gray);
    for (SQOuter* o = m_openOuters; o; o = o->m_nextOpen)
    {
        if (!o->m_marked)
        {
            o->m_marked = true;
            gray.push_back(o);
        }
    }
}

// The open list is sorted by slot, highest first, so two closures that capture one local share one
// outer. Example: with slots 9, 5 and 2 open, slot 5 is returned as it is, while slot 7 gets a new
// outer linked between 9 and 5.
SQOuter* SQVM::FindOuter(SQInteger slot)
{
    SQOuter** link = &m_openOuters;
    while (*link && (*link)->m_slot > slot)
        link = &(*link)->m_nextOpen;
    if (*link && (*link)->m_slot == slot)
        return *link;
    SQOuter* o = new SQOuter(m_ss);
    o->m_vm = this;
    o->m_slot = slot;
    o->m_nextOpen = *link;
    *link = o;
    ++o->m_ref; // the open list holds a reference until the outer is closed
    return o;
}

void SQVM::CloseOuters(SQInteger fromSlot)
{
    // Because the list is sorted highest first, every outer at or above fromSlot is at its head.
    // Each one copies its stack value, detaches from the VM and drops the list's reference; it is
    // destroyed only if nothing else still holds it.
    while (m_openOuters && m_openOuters->m_slot >= fromSlot)
    {
        SQOuter* o = m_openOuters;
        m_openOuters = o->m_nextOpen;
        o->m_value = m_stack[o->m_slot];
        o->m_vm = nullptr;
        o->m_nextOpen = nullptr;
        if (--o->m_ref == 0)
            DestroyObject(o);
    }
}

void SQVM::Raise(const char* fmt, ...)
{
    // The formatted message is cut at 511 characters. Clearing m_errorHandled lets the error
    // handler see this error once, and SQVMError unwinds to the try blocks in Call, CallNative or
    // Execute.
    char buf[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    m_lastError = MakeString(m_ss->NewString(buf));
    m_errorHandled = false;
    throw SQVMError();
}

void SQVM::RaiseObject(const SQObject& err)
{
    m_lastError = err;
    m_errorHandled = false;
    throw SQVMError();
}

void SQVM::ReportUncaught(bool raiseError)
{
    // The handler runs only when no trap is active on this thread and this error has not been
    // reported yet.
    if (raiseError && m_traps.empty() && !m_errorHandled)
    {
        m_errorHandled = true;
        CallErrorHandler(m_lastError);
    }
}

void SQVM::CallErrorHandler(const SQObject& err)
{
    if (m_errorHandler._type == OT_NULL)
        return;
    // The handler gets the root table as `this` and the error as its argument. It is called with
    // raiseError false, so its own errors never re-enter it. m_inErrorHandler opens up the
    // reserved stack and frames, and m_lastError is restored afterwards because the handler's call
    // may overwrite it.
    SQObjectPtr handler = m_errorHandler;
    SQObjectPtr saved = err;
    SQObjectPtr args[2] = {m_root, saved};
    SQObjectPtr ignored;
    SQObjectPtr lastError = m_lastError;
    bool wasInHandler = m_inErrorHandler;
    m_inErrorHandler = true;
    CallWith(handler, args, 2, ignored, false);
    m_inErrorHandler = wasInHandler;
    m_lastError = lastError;
}

bool SQVM::CallWith(const SQObject& callee, const SQObject* args, SQInteger nargs, SQObjectPtr& result, bool raiseError)
{
    // Arguments are copied above the current top and the callee is called there. Afterwards every
    // slot from base up is nulled, so the stack ends where it began. When the stack cannot grow,
    // the call fails with a stack-overflow message in m_lastError and does not throw.
    SQInteger base = m_top;
    if (base + nargs + 1 > m_stackInit && !TryEnsureStack(base + nargs + 1))
    {
        m_lastError = MakeString(m_ss->NewString("stack overflow"));
        return false;
    }
    SQObjectPtr* slots = m_stack + base; // the top is raised once, after the copies
    for (SQInteger i = 0; i < nargs; ++i)
        slots[i] = args[i];
    m_top = base + nargs;
    // A counted copy of the callee keeps it alive for the whole call, whatever happens to the
    // caller's reference.
    SQObjectPtr keep(callee);
    bool ok = Call(keep, nargs, base, result, raiseError);
    while (m_top > base)
        m_stack[--m_top].Null();
    return ok;
}

bool SQVM::Call(const SQObject& callee, SQInteger nargs, SQInteger base, SQObjectPtr& result, bool raiseError)
{
    // Closures, native closures and classes can be called, and so can tables, instances or
    // userdata that have a _call metamethod. Anything else sets an "attempt to call" error and
    // returns false without throwing.
    switch (callee._type)
    {
    case OT_CLOSURE:
    {
        size_t entry = m_calls.size();
        if (m_hookDepth > entry)
            m_hookDepth = entry; // frames an error unwound past are gone: the next one is a new call
        // When StartPlainCall accepts the frame, execution starts at once. Otherwise the call is
        // set up again below through StartCall, inside a try so that its errors are reported like
        // any uncaught error.
        if (m_ss->m_cDepth < kMaxNativeNesting && StartPlainCall(_closure(callee), base, nargs, -1, true))
            return Execute(SQInteger(entry), result, raiseError); // callbacks such as a sort's comparison
        try
        {
            // The depth check is repeated inside the try, so that an overflow is raised, cleaned
            // up and reported here instead of escaping Call.
            if (m_ss->m_cDepth >= kMaxNativeNesting)
                Raise("stack overflow");
            // StartCall returns false for a generator function: no frame was pushed, and the new
            // generator waits in the base slot.
            if (!StartCall(_closure(callee), base, nargs, -1, true))
            {
                result = m_stack[base];
                m_stack[base].Null();
                m_top = base;
                return true;
            }
        }
        catch (const SQVMError&)
        {
            while (m_top > base)
                m_stack[--m_top].Null();
            ReportUncaught(raiseError);
            return false;
        }
        m_calls.back().m_callee = callee;
        return Execute(SQInteger(entry), result, raiseError);
    }
    case OT_NATIVECLOSURE:
    {
        bool ok;
        try
        {
            ok = CallNative(_nativeclosure(callee), nargs, base, result);
        }
        catch (const SQVMError&)
        {
            ok = false;
        }
        // Whatever the native function left above base is released, whether it succeeded or not.
        while (m_top > base)
            m_stack[--m_top].Null();
        if (!ok)
            ReportUncaught(raiseError);
        return ok;
    }
    case OT_CLASS:
    {
        bool ok;
        try
        {
            ok = Construct(_class(callee), nargs, base, result);
        }
        catch (const SQVMError&)
        {
            ok = false;
        }
        while (m_top > base)
            m_stack[--m_top].Null();
        if (!ok)
            ReportUncaught(raiseError);
        return ok;
    }
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA:
    {
        SQObjectPtr mm;
        if (GetMetaMethod(callee, MT_CALL, mm))
        {
            // _call receives the object as `this` followed by the original `this` and arguments
            SQObjectPtr self(callee);
            try
            {
                EnsureStack(m_top + 1);
            }
            catch (const SQVMError&)
            {
                return false;
            }
            // Example: for obj(a, b) with [this, a, b] from base, the slots become [obj, this, a,
            // b] and nargs rises from 3 to 4.
            for (SQInteger i = m_top; i > base; --i)
                m_stack[i] = std::move(m_stack[i - 1]);
            m_stack[base] = self;
            ++m_top;
            return Call(mm, nargs + 1, base, result, raiseError);
        }
        break;
    }
    default:
        break;
    }
    m_lastError =
        MakeString(m_ss->NewString((std::string("attempt to call '") + GetTypeName(callee._type) + "'").c_str()));
    while (m_top > base)
        m_stack[--m_top].Null();
    return false;
}

bool SQVM::Construct(SQClass* cls, SQInteger nargs, SQInteger base, SQObjectPtr& result)
{
    // The instance is made first and put in the base slot as the constructor's `this`. The result
    // is always the instance, whatever the constructor returns.
    SQObjectPtr inst(OT_INSTANCE, cls->CreateInstance());
    if (cls->m_constructor._type != OT_NULL)
    {
        m_stack[base] = inst;
        SQObjectPtr ctor = cls->m_constructor;
        SQObjectPtr ignored;
        if (!Call(ctor, nargs, base, ignored, false)) // the caller reports an uncaught error
            return false;
    }
    result = inst;
    return true;
}

bool SQVM::CallNative(SQNativeClosure* nc, SQInteger nargs, SQInteger base, SQObjectPtr& result)
{
    // Frames are limited to kMaxCalls, or to kMaxCalls + kErrorHandlerCalls while the error
    // handler runs, which also lifts the native nesting limit.
    if (m_calls.size() >= kMaxCalls + kErrorHandlerCalls ||
        (!m_inErrorHandler && (m_ss->m_cDepth >= kMaxNativeNesting || m_calls.size() >= kMaxCalls)))
        Raise("stack overflow");
    if (nc->m_nparamscheck)
    {
        // A positive count must match exactly, while a negative one is a minimum: -2 accepts 2 or
        // more arguments. Zero skips the check.
        SQInteger n = nc->m_nparamscheck;
        if ((n > 0 && nargs != n) || (n < 0 && nargs < -n))
            Raise("wrong number of parameters");
    }
    for (size_t i = 0; i < nc->m_typecheck.size() && SQInteger(i) < nargs; ++i)
    {
        // Only the arguments actually passed are checked, each against its own mask; a mask of -1
        // accepts any type.
        SQInteger mask = nc->m_typecheck[i];
        if (mask != -1 && !(_RAW_TYPE(m_stack[base + SQInteger(i)]._type) & mask))
            Raise("parameter %d has an invalid type '%s' ; expected: '%s'", int(i),
                  GetTypeName(m_stack[base + SQInteger(i)]._type), TypemaskText(mask).c_str());
    }
    if (nc->m_env)
    {
        // With an environment, `this` is replaced by the environment's object, or by null when the
        // reference holds null.
        if (nc->m_env->m_obj._type == OT_NULL)
            m_stack[base].Null();
        else
            m_stack[base] = nc->m_env->m_obj;
    }
    // 20 slots beyond the arguments and free variables are prepared for whatever the native
    // function pushes.
    EnsureStack(base + nargs + SQInteger(nc->m_outers.size()) + 20);
    SQCallInfo ci;
    ci.m_callee._type = OT_NATIVECLOSURE;
    ci.m_callee._unVal.pNativeClosure = nc;
    ci.m_base = base;
    ci.m_target = -1;
    m_calls.push_back(ci);
    SQInteger savedBase = m_stackBase;
    m_stackBase = base;
    m_top = base + nargs;
    for (const SQObjectPtr& o : nc->m_outers) // free variables follow the arguments
        m_stack[m_top++] = o;
    ++m_nativeCalls;
    ++m_nesting;
    ++m_ss->m_cDepth;
    SQObjectPtr keep(OT_NATIVECLOSURE, nc);
    SQInteger ret;
    try
    {
        ret = nc->m_function(this);
    }
    catch (const SQVMError&)
    { // our own library functions raise errors this way
        ret = SQ_ERROR;
    }
    catch (const std::bad_alloc&)
    {
        m_lastError = MakeString(m_ss->NewString("out of memory"));
        ret = SQ_ERROR;
    }
    // The counters and the frame are undone before the return value is examined, since both kinds
    // of exception were caught above.
    --m_ss->m_cDepth;
    --m_nesting;
    --m_nativeCalls;
    m_stackBase = savedBase;
    m_calls.pop_back();
    if (ret == kSuspendFlag)
    {
        // Suspension needs a thread that is not the root VM and whose only pending levels are this
        // one Execute and this native call: m_nesting of 1 and no other native call beneath.
        if (this == m_ss->m_rootVM || m_nesting != 1 || m_nativeCalls != 0)
            Raise("cannot suspend through native calls");
        // The value given on suspension is whatever the native function left on top, or null when
        // it pushed nothing.
        result = m_top > base + nargs ? m_stack[m_top - 1] : SQObjectPtr();
        m_suspendRequested = true;
        return true;
    }
    if (ret < 0)
    {
        return false;
    }
    // A positive return means the value on top is the result; zero gives null.
    if (ret > 0 && m_top > base)
        result = m_stack[m_top - 1];
    else
        result.Null();
    return true;
}

void SQVM::RaiseParameterCount(SQInteger passed, SQInteger required, bool varargs)
{
    Raise("wrong number of parameters (%lld passed, %s%lld required)", static_cast<long long>(passed),
          varargs ? "at least " : "", static_cast<long long>(required));
}

bool SQVM::StartCall(SQClosure* c, SQInteger base, SQInteger nargs, SQInteger target, bool root)
{
    SQFunctionProto* p = c->m_proto;
    if (c->m_outers.size() != p->m_outers.size() || SQInteger(c->m_defaults.size()) != p->m_ndefaults)
        Raise("calling a destroyed closure"); // emptied by the collector while held from C++
    // Example: nparams 4 with 2 defaults gives firstDefault 2. Then 3 arguments are accepted and
    // slot base + 3 gets m_defaults[1], while 1 argument raises the parameter-count error.
    SQInteger nparams = p->m_nparams;
    EnsureStack(base + (nargs > nparams ? nargs : nparams) + p->m_stackSize + 4);
    if (m_calls.size() >= kMaxCalls)
        Raise("stack overflow");
    if (nargs < nparams)
    {
        SQInteger firstDefault = nparams - p->m_ndefaults;
        if (nargs < firstDefault)
            RaiseParameterCount(nargs, nparams, p->m_varargs);
        for (SQInteger i = nargs; i < nparams; ++i)
            m_stack[base + i] = c->m_defaults[size_t(i - firstDefault)];
    }
    else if (nargs > nparams && !p->m_varargs)
    {
        RaiseParameterCount(nargs, nparams, false);
    }
    SQInteger top = base + nparams;
    // Extra arguments move into the vargv array stored right after the parameters. Example:
    // nparams 2 and nargs 5 move slots base + 2 to base + 4 into a 3-element array at base + 2,
    // and the loop below nulls the leftover slots.
    if (p->m_varargs)
    {
        SQInteger extra = nargs > nparams ? nargs - nparams : 0;
        SQArray* arr = new SQArray(m_ss, extra);
        SQObjectPtr vargv(OT_ARRAY, arr);
        for (SQInteger i = 0; i < extra; ++i)
            arr->m_values[size_t(i)] = std::move(m_stack[base + nparams + i]);
        m_stack[top++] = vargv;
    }
    for (SQInteger i = top; i < base + nargs; ++i)
        m_stack[i].Null();
    if (c->m_env)
        m_stack[base] = c->m_env->m_obj._type == OT_NULL ? SQObjectPtr() : SQObjectPtr(c->m_env->m_obj);
    // A generator call runs no code: the parameter slots move into a new generator, which becomes
    // the call's value. Returning false tells the caller there is no frame to execute.
    if (p->m_generator)
    {
        SQGenerator* gen = new SQGenerator(m_ss, c);
        SQObjectPtr genObj(OT_GENERATOR, gen);
        for (SQInteger i = base; i < top; ++i)
        {
            gen->m_stack.push_back(std::move(m_stack[i]));
            m_stack[i].Null();
        }
        if (target >= 0)
        {
            m_stack[target] = genObj;
            m_top = target + 1;
        }
        else
        {
            m_stack[base] = genObj; // Call picks the result up here
            m_top = base + 1;
        }
        return false;
    }
    PushFrame(c, base, target, root);
    m_top = top;
    return true;
}

bool SQVM::Execute(SQInteger entryCalls, SQObjectPtr& result, bool raiseError)
{
    // Errors loop back here. After an optional report to the handler, HandleError unwinds frames
    // down to entryCalls. If a trap catches the error, the loop resumes interpreting at the trap's
    // target; otherwise Execute returns false. The thread's state is put back on each way out, or
    // set to suspended when a native call asked for it.
    ++m_nesting;
    ++m_ss->m_cDepth;
    SQMemoryScope counting(m_ss->m_memory); // what the scripts make counts against the limit
    SQInteger savedState = m_state;
    m_state = SQ_VMSTATE_RUNNING;
    for (;;)
    {
        try
        {
            try
            {
                Interpret(entryCalls, result);
            }
            catch (const std::bad_alloc&)
            {
                SQMemoryScope uncounted(nullptr); // the report itself must not be refused
                m_lastError = MakeString(m_ss->NewString("out of memory"));
                m_errorHandled = false;
                // Rethrowing as SQVMError lets a script trap catch running out of memory.
                throw SQVMError();
            }
            --m_ss->m_cDepth;
            --m_nesting;
            if (m_suspendRequested)
            {
                m_suspendRequested = false;
                m_state = SQ_VMSTATE_SUSPENDED;
            }
            else
            {
                m_state = savedState;
            }
            return true;
        }
        catch (const SQVMError&)
        {
            if (raiseError && !m_errorHandled)
            {
                // only a `try` of this run counts: an error leaving a native call such as
                // `f.call()` reaches the handler even when a script further out catches it
                bool caught = false;
                for (SQInteger i = SQInteger(m_calls.size()) - 1; i >= entryCalls && !caught; --i)
                    caught = m_calls[size_t(i)].m_traps > 0;
                if (!caught || m_ss->m_notifyAllExceptions)
                {
                    m_errorHandled = true;
                    CallErrorHandler(m_lastError);
                }
            }
            if (HandleError(entryCalls))
                continue;
            --m_ss->m_cDepth;
            --m_nesting;
            m_state = savedState;
            return false;
        }
    }
}

bool SQVM::HandleError(SQInteger entryCalls)
{
    // Only frames above entryCalls are unwound, so an enclosing Execute keeps its own frames. The
    // innermost trap of the innermost frame that has one catches the error: outers above its depth
    // are closed, the stack is cut back to that depth, and the error is pushed as the catch value
    // before jumping to the trap's target.
    while (SQInteger(m_calls.size()) > entryCalls)
    {
        SQCallInfo& ci = m_calls.back();
        if (ci.m_traps > 0)
        {
            SQTrap trap = m_traps.back();
            m_traps.pop_back();
            --ci.m_traps;
            CloseOuters(trap.m_stackDepth);
            if (m_top < trap.m_stackDepth) // an allocation refused inside an instruction left it unsaved
                m_top = trap.m_stackDepth;
            while (m_top > trap.m_stackDepth)
                m_stack[--m_top].Null();
            EnsureStack(m_top + 1);
            m_stack[m_top++] = m_lastError;
            ci.m_ip = _closure(ci.m_callee)->m_proto->m_code.data() + trap.m_target;
            m_errorHandled = false;
            return true;
        }
        for (SQInteger i = 0; i < ci.m_traps; ++i)
            m_traps.pop_back();
        CloseOuters(ci.m_base);
        // A root frame is cleared down to its base, and a nested frame down to its target slot.
        SQInteger floor = ci.m_root ? ci.m_base : ci.m_target;
        while (m_top > floor)
            m_stack[--m_top].Null();
        if (ci.m_generator)
            ci.m_generator->Kill();
        m_calls.pop_back();
    }
    return false;
}

void SQVM::ResumeGenerator(SQGenerator* gen, SQObjectPtr& result)
{
    if (gen->m_state == SQGeneratorState::Dead)
        Raise("resuming dead generator");
    if (gen->m_state == SQGeneratorState::Running)
        Raise("resuming active generator");
    // The saved frame is rebuilt on top of the current stack: values move back, outers reopen at
    // their new slots, and traps saved relative to the frame are rebased. Example: a trap saved at
    // depth 3 and resumed at base 10 gets depth 13.
    SQInteger base = m_top;
    SQClosure* c = _closure(gen->m_closure);
    EnsureStack(base + SQInteger(gen->m_stack.size()) + c->m_proto->m_stackSize + 4);
    if (m_calls.size() >= kMaxCalls || m_ss->m_cDepth >= kMaxNativeNesting)
        Raise("stack overflow");
    for (size_t i = 0; i < gen->m_stack.size(); ++i)
        m_stack[base + SQInteger(i)] = std::move(gen->m_stack[i]);
    m_top = base + SQInteger(gen->m_stack.size());
    gen->m_stack.clear();
    for (const SQGenerator::SavedOuter& saved : gen->m_outers)
    {
        SQOuter* o = saved.m_outer;
        m_stack[base + saved.m_slot] = std::move(o->m_value);
        o->m_value.Null();
        o->m_vm = this;
        o->m_slot = base + saved.m_slot;
        SQOuter** link = &m_openOuters; // the open list stays sorted by slot, highest first
        while (*link && (*link)->m_slot > o->m_slot)
            link = &(*link)->m_nextOpen;
        o->m_nextOpen = *link;
        *link = o;
    }
    gen->m_outers.clear();
    SQCallInfo ci;
    ci.m_callee = gen->m_closure;
    ci.m_ip = c->m_proto->m_code.data() + gen->m_pc;
    ci.m_base = base;
    ci.m_target = -1;
    ci.m_root = true;
    ci.m_generator = gen;
    for (const SQGenerator::Trap& t : gen->m_traps)
        m_traps.push_back(SQTrap{base + t.m_stackDepth, t.m_target});
    ci.m_traps = SQInteger(gen->m_traps.size());
    gen->m_traps.clear();
    if (gen->m_pc > 0)
        m_stack[m_top++].Null(); // the value of the `yield` expression
    gen->m_state = SQGeneratorState::Running;
    m_calls.push_back(ci);
    SQObjectPtr keep(OT_GENERATOR, gen);
    if (!Execute(SQInteger(m_calls.size()) - 1, result, false)) // the resuming run reports it
        throw SQVMError();
}

// Does the reverse of ResumeGenerator: the position, outers, stack values and traps are saved
// relative to ci.m_base, then the stack is cut back to that base. The frame's traps are the last
// ci.m_traps entries of m_traps.
void SQVM::Yield(SQCallInfo& ci)
{
    SQGenerator* gen = ci.m_generator;
    SQFunctionProto* p = _closure(ci.m_callee)->m_proto;
    gen->m_pc = SQInteger(ci.m_ip - p->m_code.data());
    // Outers of this frame keep their value while suspended; the list's reference moves over.
    while (m_openOuters && m_openOuters->m_slot >= ci.m_base)
    {
        SQOuter* o = m_openOuters;
        m_openOuters = o->m_nextOpen;
        o->m_value = m_stack[o->m_slot];
        o->m_vm = nullptr;
        o->m_nextOpen = nullptr;
        gen->m_outers.push_back(SQGenerator::SavedOuter{o, o->m_slot - ci.m_base});
    }
    for (SQInteger i = ci.m_base; i < m_top; ++i)
    {
        gen->m_stack.push_back(std::move(m_stack[i]));
        m_stack[i].Null();
    }
    for (SQInteger i = 0; i < ci.m_traps; ++i)
    {
        SQTrap t = m_traps[m_traps.size() - size_t(ci.m_traps) + size_t(i)];
        gen->m_traps.push_back(SQGenerator::Trap{t.m_stackDepth - ci.m_base, t.m_target});
    }
    for (SQInteger i = 0; i < ci.m_traps; ++i)
        m_traps.pop_back();
    gen->m_state = SQGeneratorState::Suspended;
    m_top = ci.m_base;
}

bool SQVM::Resume(const SQObject& value, SQObjectPtr& result, bool raiseError, bool throwValue)
{
    // Only a suspended thread can resume. The value is written into m_suspendTarget. With
    // throwValue it is also raised at that point, and when no trap catches it the thread goes idle
    // and Resume returns false.
    if (m_state != SQ_VMSTATE_SUSPENDED)
    {
        m_lastError = MakeString(m_ss->NewString("cannot resume a vm that is not running any code"));
        return false;
    }
    m_stack[m_suspendTarget] = value;
    if (throwValue)
    {
        m_lastError = value;
        m_errorHandled = false;
        bool handled = HandleError(0);
        if (!handled)
        {
            m_state = SQ_VMSTATE_IDLE;
            return false;
        }
    }
    m_state = SQ_VMSTATE_IDLE;
    return Execute(0, result, raiseError);
}
