// A Squirrel VM or thread: its value stack, call frames, exception handlers and open outer
// variables. The interpreter loop (Execute) runs script frames without recursing on the C stack;
// native functions and metamethods re-enter it. The stack is reserved once at its maximum size,
// so pointers to slots stay valid for the life of the VM. Owner thread only.
#pragma once

#include "SqFunction.h"
#include "SqState.h"

#include <new>
#include <string>

struct SQCallInfo
{
    SQObject m_callee; // not counted: the slot below the frame keeps it alive
    const SQInstruction* m_ip = nullptr;
    SQInteger m_base = 0;               // absolute index of `this`
    SQInteger m_target = 0;             // absolute index that receives the result
    SQInteger m_traps = 0;              // handlers owned by this frame
    SQGenerator* m_generator = nullptr; // generator being resumed in this frame
    bool m_root = false;                // returning from this frame leaves Execute
};

// The call frames of a thread, in one block reserved at the deepest call chain the VM allows: a
// frame never moves once pushed (the interpreter points at it), pages are committed only when a
// chain first reaches them, and calls going up and down touch nothing but the frames themselves.
class SQCallStack
{
public:
    explicit SQCallStack(size_t capacity);
    ~SQCallStack();
    SQCallStack(const SQCallStack&) = delete;
    SQCallStack& operator=(const SQCallStack&) = delete;
    size_t size() const { return size_t(m_end - m_frames); }
    bool empty() const { return m_end == m_frames; }
    SQCallInfo& back() { return *(m_end - 1); }
    SQCallInfo& operator[](size_t i) { return m_frames[i]; }
    void push_back(const SQCallInfo& ci) { push() = ci; }
    // Adds a frame and returns it for the caller to fill in. Callers keep the depth within the
    // capacity; reaching its end anyway is refused as out of memory.
    SQCallInfo& push()
    {
        if (m_end == m_frames + m_capacity)
            throw std::bad_alloc();
        return *new (m_end++) SQCallInfo();
    }
    void pop_back() { --m_end; }
    void clear() { m_end = m_frames; }
    const SQCallInfo* begin() const { return m_frames; }
    const SQCallInfo* end() const { return m_end; }

private:
    SQCallInfo* m_frames;
    SQCallInfo* m_end; // past the frames in use
    size_t m_capacity;
};

struct SQTrap
{
    SQInteger m_stackDepth; // absolute
    SQInteger m_target;     // instruction index
};

// Internal error: the message is the VM's last error. Never leaves the library.
struct SQVMError
{
};

struct SQVM : public SQCollectable
{
    static constexpr SQInteger kMaxStack = 262144;
    static constexpr size_t kMaxCalls = 20000;
    static constexpr SQInteger kMaxNativeNesting = 200; // C-level re-entries over all threads
    static constexpr SQInteger kErrorHandlerStack = 64; // slots past the limit kept for the error handler
    static constexpr size_t kErrorHandlerCalls = 400;   // frames past kMaxCalls kept for its native calls

    SQVM(SQSharedState* ss);
    ~SQVM() override;

    // Stack
    SQObjectPtr* m_stack = nullptr;
    SQInteger m_top = 0;
    SQInteger m_stackInit = 0;         // slots constructed so far
    SQInteger m_stackBase = 0;         // base of the running native frame, for API indices
    void EnsureStack(SQInteger newTop) // throws SQVMError "stack overflow"
    {
        if (newTop > m_stackInit)
            GrowStack(newTop);
    }
    void GrowStack(SQInteger newTop);
    bool TryEnsureStack(SQInteger newTop);
    void Push(const SQObject& o)
    {
        if (m_top >= m_stackInit)
            EnsureStack(m_top + 1);
        m_stack[m_top++] = o;
    }
    void Pop() { m_stack[--m_top].Null(); }
    void Pop(SQInteger n)
    {
        while (n-- > 0)
            m_stack[--m_top].Null();
    }
    SQObjectPtr& Top() { return m_stack[m_top - 1]; }
    SQObjectPtr& StackAt(SQInteger idx) // API index
    {
        return idx >= 0 ? m_stack[m_stackBase + idx - 1] : m_stack[m_top + idx];
    }

    SQCallStack m_calls{kMaxCalls + kErrorHandlerCalls};
    std::vector<SQTrap> m_traps;
    SQOuter* m_openOuters = nullptr;
    SQObjectPtr m_root;
    SQObjectPtr m_lastError;
    SQObjectPtr m_errorHandler;
    SQObjectPtr m_debugHook;            // script hook, or null
    SQDEBUGHOOK m_nativeHook = nullptr; // used instead of m_debugHook when set
    bool m_inHook = false;              // a hook is running: no further events
    size_t m_hookDepth = 0;             // frames seen by the last hooked instruction
    SQUserPointer m_foreignPtr = nullptr;
    SQRELEASEHOOK m_releaseHook = nullptr;
    SQInteger m_state = SQ_VMSTATE_IDLE;
    SQInteger m_nativeCalls = 0;    // native frames active on this thread
    SQInteger m_nesting = 0;        // C-level re-entries of Execute
    SQInteger m_suspendTarget = -1; // slot that receives the wake-up value
    size_t m_suspendCalls = 0;      // frame depth to resume to
    bool m_suspendRequested = false;
    bool m_errorHandled = false;   // the handler has seen the current error
    bool m_inErrorHandler = false; // it runs: a stack overflow must not keep it from reporting

    // Calls `callee` with `nargs` arguments (including `this`) at m_stack[base...]. The result
    // goes to `result`. On error returns false with m_lastError set.
    bool Call(const SQObject& callee, SQInteger nargs, SQInteger base, SQObjectPtr& result, bool raiseError);
    // Calls with arguments pushed from C++: pushes them, calls, pops.
    bool CallWith(const SQObject& callee, const SQObject* args, SQInteger nargs, SQObjectPtr& result, bool raiseError);
    // Resumes a suspended thread; `value` becomes the result of the suspend call.
    bool Resume(const SQObject& value, SQObjectPtr& result, bool raiseError, bool throwValue);
    // Runs a suspended generator until it yields or returns; throws SQVMError on error.
    void ResumeGenerator(SQGenerator* gen, SQObjectPtr& result);

    // Object protocol (metamethods and delegation included); all throw SQVMError on failure
    // unless they return bool.
    bool Get(const SQObject& self, const SQObject& key, SQObjectPtr& dest, bool raw, bool throwMissing);
    void Set(const SQObject& self, const SQObject& key, const SQObject& val, bool raw);
    void NewSlot(const SQObject& self, const SQObject& key, const SQObject& val, bool isStatic);
    void DeleteSlot(const SQObject& self, const SQObject& key, SQObjectPtr& removed, bool raw);
    void Arith(SQOpcode op, const SQObject& a, const SQObject& b, SQObjectPtr& dest);
    // `dest += tail` for two strings when dest holds the only reference to its string: extends it
    // in place instead of copying it. False (nothing done) when that does not apply.
    bool AppendInPlace(SQObjectPtr& dest, const SQObject& tail);
    void Bitwise(SQOpcode op, const SQObject& a, const SQObject& b, SQObjectPtr& dest);
    SQInteger Compare(const SQObject& a, const SQObject& b); // -1, 0, 1
    bool IsEqual(const SQObject& a, const SQObject& b);
    void ToString(const SQObject& o, SQObjectPtr& dest);
    void TypeOf(const SQObject& o, SQObjectPtr& dest);
    void Clone(const SQObject& o, SQObjectPtr& dest);
    bool In(const SQObject& key, const SQObject& container);
    // foreach step; returns false at the end
    bool Next(const SQObject& container, SQObjectPtr& iter, SQObjectPtr& key, SQObjectPtr& val);
    SQTable* GetDelegate(const SQObject& o) const;
    bool GetMetaMethod(const SQObject& self, SQMetaMethod mm, SQObjectPtr& closure) const;
    bool CallMetaMethod(const SQObject& closure, const SQObject& self, const SQObject* args, SQInteger nargs,
                        SQObjectPtr& result);

    // Errors
    [[noreturn]] void Raise(const char* fmt, ...);
    // Hands the last error to the error handler when nothing on the VM will catch it.
    void ReportUncaught(bool raiseError);
    // "wrong number of parameters (2 passed, 3 required)"; counts include `this`.
    [[noreturn]] void RaiseParameterCount(SQInteger passed, SQInteger required, bool varargs);
    [[noreturn]] void RaiseObject(const SQObject& err);
    void CallErrorHandler(const SQObject& err);
    std::string PrintObject(const SQObject& o); // short description for messages

    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_THREAD; }

    // Adds a class member with attributes, through the class's _newmember unless `raw`. Returns
    // false when the class is locked.
    bool AddClassMember(SQClass* c, const SQObject& key, const SQObject& val, const SQObject& attrs, bool isStatic,
                        bool raw);

    // Installs a script hook (null removes it) or a native one (nullptr removes it); each
    // replaces whatever hook was set before.
    void SetDebugHook(const SQObject& hook, SQDEBUGHOOK nativeHook);

    // Outer variables
    SQOuter* FindOuter(SQInteger slot);
    void CloseOuters(SQInteger fromSlot);

private:
    // Reports the call, return and line events due before `ins` of the running frame runs.
    void DebugEvents(const SQInstruction* ins);
    void CallDebugHook(SQInteger type, const SQFunctionProto* p, SQInteger line);
    bool Execute(SQInteger entryCalls, SQObjectPtr& result, bool raiseError);
    void Interpret(SQInteger entryCalls, SQObjectPtr& result);
    void GetGlobal(SQClosure* cl, const SQObject& self, const SQObject& key, SQObjectPtr& dest);
    bool CallNative(SQNativeClosure* nc, SQInteger nargs, SQInteger base, SQObjectPtr& result);
    // Pushes a frame for a script closure; false when it was a generator (result set instead).
    bool StartCall(SQClosure* c, SQInteger base, SQInteger nargs, SQInteger target, bool root);
    // Pushes the frame of `c` for a call that StartCall would make as it stands: exactly its
    // parameters, no varargs, environment or generator, and room on both stacks. False, pushing
    // nothing, for any other call.
    bool StartPlainCall(SQClosure* c, SQInteger base, SQInteger nargs, SQInteger target, bool root)
    {
        const SQFunctionProto* p = c->m_proto;
        if (nargs != p->m_nparams || p->m_varargs || p->m_generator || c->m_env ||
            base + nargs + p->m_stackSize + 4 > m_stackInit || m_calls.size() >= kMaxCalls ||
            c->m_outers.size() != p->m_outers.size() || SQInteger(c->m_defaults.size()) != p->m_ndefaults)
            return false;
        PushFrame(c, base, target, root);
        return true;
    }
    void PushFrame(SQClosure* c, SQInteger base, SQInteger target, bool root)
    {
        SQCallInfo& ci = m_calls.push();
        ci.m_callee._type = OT_CLOSURE;
        ci.m_callee._unVal.pClosure = c;
        ci.m_ip = c->m_proto->m_code.data();
        ci.m_base = base;
        ci.m_target = target;
        ci.m_traps = 0;
        ci.m_generator = nullptr;
        ci.m_root = root;
    }
    bool Construct(SQClass* cls, SQInteger nargs, SQInteger base, SQObjectPtr& result);
    void Yield(SQCallInfo& ci);
    bool HandleError(SQInteger entryCalls);
    bool ArithMeta(SQMetaMethod mm, const SQObject& a, const SQObject& b, SQObjectPtr& dest);
    bool GetClassOrInstance(const SQObject& self, const SQObject& key, SQObjectPtr& dest);
};

inline SQObjectPtr& SQOuter::Ref()
{
    return m_vm ? m_vm->m_stack[m_slot] : m_value;
}

// Compiles source into a closure (pushed on success). Reports errors through the shared
// state's compiler error handler when `raiseError`; returns false with the VM's last error set.
bool CompileScript(SQVM* v, SQLEXREADFUNC read, SQUserPointer up, const char* sourceName, bool raiseError,
                   SQObjectPtr& out);
