// A resource's thread with its root and constant tables, running its files, and Squirrel
// closures called from native code.
#include "SquirrelScripting/SqEnvironment.h"

#include <algorithm>

#include "Engine/TextReader.h"
#include "SquirrelScripting/SqSandbox.h"

namespace Tarnwell3D
{

// Registration lasts from construction to deletion, so the engine can detach this object even
// after Destroy().
CSqScriptEnvironment::CSqScriptEnvironment(CSqScripting* vm, const char* name) : CScriptEnvironment(name), m_pVM(vm)
{
    m_pVM->AddEnvironment(this);
}

CSqScriptEnvironment::~CSqScriptEnvironment()
{
    ReleaseTables();
    // A detached environment has no engine left to unregister from.
    if (m_pVM)
        m_pVM->RemoveEnvironment(this);
}

bool CSqScriptEnvironment::Create()
{
    HSQUIRRELVM vm = m_pVM->GetVM();
    SQInteger top = sq_gettop(vm);
    // sq_newthread pushes the new thread on the VM's stack. A counted reference to it is taken
    // there and then popped, so the thread lives as long as m_ThreadObject holds it.
    m_Thread = sq_newthread(vm, 1024);
    if (!m_Thread)
    {
        Context::LogError("Squirrel: cannot create the environment of '%s'", GetName());
        // On failure the VM's stack is restored to its size before the attempt.
        sq_settop(vm, top);
        return false;
    }
    m_ThreadObject.Set(m_pVM->GetHandle(), vm, -1);
    sq_pop(vm, 1);

    // The root table is built on the thread from the sandbox entries and the engine's published
    // functions. sq_setroottable then pops it and installs it as the thread's root table.
    sq_newtable(m_Thread);
    FillSandbox(m_Thread);
    m_pVM->RegisterFunctions(m_Thread, m_pVM->GetScripting()->GetGlobal());
    m_RootTable.Set(m_pVM->GetHandle(), m_Thread, -1);
    sq_setroottable(m_Thread);

    sq_pushconsttable(m_Thread);
    // The VM's shared constant table is cloned, so this environment gets the shared constants plus
    // the engine's defines without changing what other environments see.
    sq_clone(m_Thread, -1);
    for (const CDefineHandlers::tDefine& define : m_pVM->GetScripting()->GetDefineHandlers().GetDefines())
    {
        sq_pushstring(m_Thread, define.m_Name.c_str(), static_cast<SQInteger>(define.m_Name.size()));
        if (define.m_bUnsigned)
            sq_pushinteger(m_Thread, static_cast<uint32_t>(define.m_Value));
        else
            sq_pushinteger(m_Thread, define.m_Value);
        sq_newslot(m_Thread, -3, SQFalse);
    }
    m_ConstTable.Set(m_pVM->GetHandle(), m_Thread, -1);
    // This pops both the clone, which is now held by m_ConstTable, and the shared table beneath
    // it.
    sq_pop(m_Thread, 2);
    return true;
}

void CSqScriptEnvironment::ReleaseTables()
{
    m_ConstTable.Clear();
    m_RootTable.Clear();
    m_ThreadObject.Clear();
    m_Thread = nullptr;
}

void CSqScriptEnvironment::Destroy()
{
    // Destroy runs only once, so the creator's reference is never released twice.
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // It stays registered with its engine until deleted, so an engine that goes first detaches it.
    Release(); // the creator's reference; running code and functions may hold more
}

void CSqScriptEnvironment::Detach()
{
    ReleaseTables();
    // A null m_pVM makes IsAlive false and keeps the destructor from unregistering.
    m_pVM = nullptr;
}

void CSqScriptEnvironment::SwapConstTable(tSquirrelStrongReference& previous) const
{
    // The constant table is a VM-wide setting, so each caller must put `previous` back once it is
    // done, as DoFile and Call do.
    HSQUIRRELVM vm = m_pVM->GetVM();
    sq_pushconsttable(vm);
    previous.Set(m_pVM->GetHandle(), vm, -1);
    sq_pop(vm, 1);
    m_ConstTable.Push(vm);
    sq_setconsttable(vm);
}

namespace
{

struct tSourceReader
{
    const char* m_pText;
    size_t m_Length;
    size_t m_Position;
};

SQInteger ReadCharacter(SQUserPointer data)
{
    auto* reader = static_cast<tSourceReader*>(data);
    // Returning 0 ends the compiler's input. Bytes are read as unsigned char so that UTF-8 bytes
    // at 0x80 and above do not come out negative.
    if (reader->m_Position >= reader->m_Length)
        return 0;
    return static_cast<unsigned char>(reader->m_pText[reader->m_Position++]);
}

} // namespace

bool CSqScriptEnvironment::DoFile(Stream* source, const char* name)
{
    if (!IsAlive() || !source)
        return false;
    CTextReader text(source); // honours a byte-order mark and converts UTF-16 to UTF-8
    text.DetermineEncoding();
    size_t length = 0;
    const char* code = text.LoadText(length);
    if (!code)
    {
        Context::LogError("Squirrel: cannot read '%s' of resource '%s'", name ? name : "?", GetName());
        return false;
    }
    tSourceReader reader{code, length, 0};
    tSquirrelStrongReference previousConstants;
    // While compiling, the running environment names this resource in compile error reports, and
    // the swapped constant table provides its constants. Both are undone right after sq_compile,
    // whether or not it succeeded.
    m_pVM->PushRunningEnvironment(this);
    SwapConstTable(previousConstants);
    SQRESULT compiled = sq_compile(m_Thread, ReadCharacter, &reader, name ? name : "?", SQTrue);
    previousConstants.Push(m_pVM->GetVM());
    sq_setconsttable(m_pVM->GetVM());
    m_pVM->PopRunningEnvironment();
    if (SQ_FAILED(compiled))
    {
        sq_reseterror(m_Thread);
        return false;
    }
    // A successful compile leaves the closure on the thread. The root table is pushed above it as
    // 'this', and the closure is called with that one argument and no result kept.
    m_RootTable.Push(m_Thread);
    return m_pVM->Call(this, 1, false);
}

// The closure is held through the engine's VM handle, so it becomes empty once the VM is closed.
// The environment is held strongly alongside it.
CSqFunction::CSqFunction(CSqScriptEnvironment* environment, HSQUIRRELVM vm, SQInteger index)
    : CFunction(environment->GetVM()->GetScripting()), m_pEnvironment(environment)
{
    m_Closure.Set(environment->GetVM()->GetHandle(), vm, index);
}

bool CSqFunction::IsSameFunction(const CFunction* other) const
{
    auto* squirrelOther = dynamic_cast<const CSqFunction*>(other);
    if (!squirrelOther || m_Closure.IsEmpty() || squirrelOther->m_Closure.IsEmpty())
        return other == this;
    // Two wrappers of the same Squirrel closure compare equal. A non-Squirrel function or an empty
    // closure falls back to pointer identity.
    return m_Closure.GetObject()._type == squirrelOther->m_Closure.GetObject()._type &&
           m_Closure.GetObject()._unVal.pRefCounted == squirrelOther->m_Closure.GetObject()._unVal.pRefCounted;
}

bool CSqFunction::Call(const CArguments& arguments, CReturnValue* result)
{
    if (!m_pEnvironment->IsAlive() || m_Closure.IsEmpty())
    {
        Context::LogWarn("A Squirrel function of resource '%s' was called after the resource stopped; nothing ran",
                         m_pEnvironment->GetName());
        return false;
    }
    CSqScripting* vm = m_pEnvironment->GetVM();
    HSQUIRRELVM thread = m_pEnvironment->GetThread();
    SQInteger top = sq_gettop(thread);
    m_Closure.Push(thread);
    // A Squirrel function refuses more arguments than it declares, where Lua and JavaScript drop
    // the rest: pass only what it takes, so a handler may leave out the trailing arguments.
    size_t Count = arguments.GetCount();
    SQInteger Parameters = 0, FreeVariables = 0;
    SQBool Varargs = SQTrue;
    // Parameters counts 'this'. For example, a non-vararg function(a, b) reports 3, so at most 2
    // of 4 given arguments are pushed. When the closure info cannot be read, or the closure takes
    // varargs, every argument is passed.
    if (SQ_SUCCEEDED(sq_getclosureinfo(thread, -1, &Parameters, &FreeVariables)) &&
        SQ_SUCCEEDED(sq_getclosurevarargs(thread, -1, &Varargs)) && !Varargs && Parameters >= 1)
        Count = std::min(Count, static_cast<size_t>(Parameters - 1));
    // The environment's root table goes in as 'this'.
    m_pEnvironment->PushRootTable(thread);
    for (size_t i = 0; i < Count; ++i)
    {
        const CArgument* argument = arguments.GetAt(i);
        if (!vm->PushArgument(argument, thread))
        {
            Context::LogError("Squirrel: an argument for resource '%s' cannot be converted: %s",
                              m_pEnvironment->GetName(), g_szError);
            // Restoring the saved top drops the closure, 'this' and any arguments already pushed.
            sq_settop(thread, top);
            return false;
        }
    }
    // The argument count is one more than Count, to include 'this'.
    if (!vm->Call(m_pEnvironment, static_cast<SQInteger>(Count) + 1, true))
    {
        sq_settop(thread, top);
        return false;
    }
    if (result)
    {
        // A closure returned by the handler belongs to the handler's environment.
        vm->PushRunningEnvironment(m_pEnvironment);
        // Call left only the return value above the saved top, so -1 reads it. The settop below
        // then removes it.
        CArgument* value = vm->CreateArgument(thread, -1);
        vm->PopRunningEnvironment();
        if (value)
            result->Append(value);
    }
    sq_settop(thread, top);
    return true;
}

} // namespace Tarnwell3D
