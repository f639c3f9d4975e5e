// The Squirrel VM: creation with its trimmed libraries, the print and error handlers, the time
// budget hook, calls into script code with error reports, and the environments' life around it.
#include "SquirrelScripting/SqScripting.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Scripting/ScriptErrorLog.h"
#include "Squirrel/sqstdblob.h"
#include "Squirrel/sqstdio.h"
#include "Squirrel/sqstdmath.h"
#include "Squirrel/sqstdstring.h"
#include "Squirrel/sqstdsystem.h"
#include "SquirrelScripting/SqEnvironment.h"

namespace Tarnwell3D
{

namespace
{

// How many instructions run between two looks at the clock: cheap enough to be invisible, often
// enough to stop a runaway loop within a millisecond of its budget.
constexpr SQInteger kBudgetHookInstructions = 1000;
constexpr SQInteger kInitialStackSize = 1024;
// Frames of an error's call stack shown from its top and from its bottom.
constexpr size_t kTracebackFirstFrames = 10;
constexpr size_t kTracebackLastFrames = 11;

const char* RunningResourceName(HSQUIRRELVM vm)
{
    CSqScriptEnvironment* environment = CSqScripting::FromVM(vm)->GetRunningEnvironment();
    return environment ? environment->GetName() : "";
}

std::string FormatText(const SQChar* format, va_list arguments)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    return buffer;
}

void PrintLine(HSQUIRRELVM, const SQChar* format, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(HSQUIRRELVM, const SQChar* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogScriptOutput(FormatText(format, arguments));
    va_end(arguments);
}

void PrintError(HSQUIRRELVM, const SQChar* format, ...) __attribute__((format(printf, 2, 3)));
void PrintError(HSQUIRRELVM, const SQChar* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Context::LogError("%s", FormatText(format, arguments).c_str());
    va_end(arguments);
}

void ReportCompileError(HSQUIRRELVM vm, const SQChar* description, const SQChar* source, SQInteger line,
                        SQInteger column)
{
    LogScriptError(RunningResourceName(vm), std::string(source ? source : "?") + ":" + std::to_string(line) + ":" +
                                                std::to_string(column) + ": " + (description ? description : ""));
}

// Marks the running environment over the memory budget when the VM refused growth since the last
// look; true then. The resource manager stops that resource, whether its script caught the error.
bool TakeMemoryRefusal(HSQUIRRELVM vm)
{
    if (!sq_takememoryrefused(vm))
        return false;
    if (CSqScriptEnvironment* environment = CSqScripting::FromVM(vm)->GetRunningEnvironment())
        environment->MarkOverMemoryBudget();
    return true;
}

// The runtime error handler: the message at the first script frame's file and line, then the
// frames. Level 0 is this handler itself. An error from refused memory is reported as the budget's.
SQInteger ReportRuntimeError(HSQUIRRELVM vm)
{
    if (TakeMemoryRefusal(vm))
    {
        LogScriptError(
            RunningResourceName(vm),
            "not enough memory: the Squirrel heap is at the script memory limit of " +
                std::to_string(CSqScripting::FromVM(vm)->GetScripting()->GetMemoryBudget().GetLimitMegabytes()) +
                " MB");
        return 0;
    }
    std::string message = "(error object is not a string)";
    const SQChar* text = nullptr;
    if (sq_gettop(vm) >= 2 && sq_gettype(vm, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, 2, &text)))
        message = text;
    std::string location;
    std::vector<std::string> frames;
    SQStackInfos frame;
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(vm, level, &frame)); ++level)
    {
        const char* source = frame.source ? frame.source : "unknown_source_file";
        const char* function = frame.funcname ? frame.funcname : "unknown_function";
        if (location.empty() && frame.line > 0)
            location = std::string(source) + ":" + std::to_string(frame.line) + ": ";
        frames.push_back(std::string(source) + ":" + std::to_string(frame.line) + ": in function '" + function + "'");
    }
    // A runaway recursion has thousands of frames: keep both ends, as Lua's traceback does.
    std::string stack = "\nstack traceback:";
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (i == kTracebackFirstFrames && frames.size() > kTracebackFirstFrames + kTracebackLastFrames)
        {
            stack += "\n\t...\t(skipping " + std::to_string(frames.size() - i - kTracebackLastFrames) + " levels)";
            i = frames.size() - kTracebackLastFrames;
        }
        stack += "\n\t" + frames[i];
    }
    LogScriptError(RunningResourceName(vm), location + message + stack);
    return 0;
}

SQRESULT CheckBudget(HSQUIRRELVM vm)
{
    const CScriptBudget& budget = CSqScripting::FromVM(vm)->GetScripting()->GetBudget();
    if (!budget.Expired())
        return SQ_OK;
    char message[96];
    snprintf(message, sizeof(message), "script stopped: it ran longer than %u ms", budget.GetTimeout());
    return sq_throwerror(vm, message);
}

// Removes a slot of the table on top of the stack, if it is there.
void RemoveSlot(HSQUIRRELVM vm, const char* name)
{
    sq_pushstring(vm, name, -1);
    if (SQ_FAILED(sq_deleteslot(vm, -2, SQFalse)))
        sq_reseterror(vm);
}

void SetSlot(HSQUIRRELVM vm, const char* name, SQInteger value)
{
    sq_pushstring(vm, name, -1);
    sq_pushinteger(vm, value);
    sq_newslot(vm, -3, SQFalse);
}

} // namespace

CSqScripting::CSqScripting(CScripting* scripting) : CScriptingVM(scripting)
{
    m_VM = sq_open(kInitialStackSize);
    sq_setforeignptr(m_VM, this);
    m_pHandle = Strong<CSqVMHandle>::Adopt(new CSqVMHandle(m_VM));
    sq_setprintfunc(m_VM, PrintLine, PrintError);
    sq_setcompilererrorhandler(m_VM, ReportCompileError);
    sq_newclosure(m_VM, ReportRuntimeError, 0);
    sq_seterrorhandler(m_VM);
    OpenLibraries();
    sq_setbudgethook(m_VM, kBudgetHookInstructions, CheckBudget);
    sq_collectgarbage(m_VM);
}

CSqScripting::~CSqScripting()
{
    // Environments and functions that outlive the VM (held by native code) must not touch it.
    for (CSqScriptEnvironment* environment : std::unordered_set<CSqScriptEnvironment*>(m_Environments))
        environment->Detach();
    m_Environments.clear();
    for (auto& type : m_Types)
        sq_release(m_VM, &type.second->m_Class);
    m_pHandle->Close();
    sq_close(m_VM); // runs the release hook of every instance left, releasing its object
}

void CSqScripting::OpenLibraries()
{
    sq_pushroottable(m_VM);
    sqstd_register_bloblib(m_VM);
    // Only the standard streams of the io library, as objects of a class that opens no file.
    sqstd_register_stdstreams(m_VM);
    sqstd_register_mathlib(m_VM);
    SetSlot(m_VM, "RAND_MAX", 2147483647);
    sqstd_register_systemlib(m_VM);
    sqstd_register_stringlib(m_VM);
    for (const char* name : {"file", "system", "remove", "rename", "loadfile", "dofile", "writeclosuretofile"})
        RemoveSlot(m_VM, name);
    sq_pop(m_VM, 1);
}

bool CSqScripting::DefineClasses()
{
    return DefineClassTree(GetScripting()->GetGlobal(),
                           [this](ReflectedClass* reflectedClass)
                           {
                               DefineClass(reflectedClass);
                               return true;
                           });
}

void CSqScripting::CollectGarbage()
{
    sq_collectgarbage(m_VM);
}

int64_t CSqScripting::GetMemoryBytes()
{
    return static_cast<int64_t>(sq_getmemoryused(m_VM));
}

CScriptEnvironment* CSqScripting::CreateEnvironment(const char* name)
{
    CSqScriptEnvironment* environment = new CSqScriptEnvironment(this, name);
    if (!environment->Create())
    {
        environment->Destroy();
        return nullptr;
    }
    return environment;
}

void CSqScripting::PushRunningEnvironment(CSqScriptEnvironment* environment)
{
    m_RunningEnvironments.Push(environment);
}

void CSqScripting::PopRunningEnvironment()
{
    m_RunningEnvironments.Pop();
}

bool CSqScripting::Call(CSqScriptEnvironment* environment, SQInteger argumentCount, bool keepResult)
{
    HSQUIRRELVM thread = environment->GetThread();
    CScriptEntryScope<CSqScriptEnvironment> entry(m_RunningEnvironments, environment, &GetScripting()->GetBudget());
    tSquirrelStrongReference previousConstants;
    environment->SwapConstTable(previousConstants);
    // One heap serves every resource, as JavaScript's does: the limit is the whole VM's, and the
    // resource whose code meets it is stopped.
    sq_setmemorylimit(m_VM, GetScripting()->GetMemoryBudget().GetLimitBytes());
    SQRESULT status = sq_call(thread, argumentCount, keepResult ? SQTrue : SQFalse, SQTrue);
    TakeMemoryRefusal(m_VM); // a refusal the script caught still stops its resource
    previousConstants.Push(m_VM);
    sq_setconsttable(m_VM);
    if (SQ_FAILED(status))
    {
        sq_reseterror(thread);
        sq_pop(thread, 1); // the closure
    }
    else if (keepResult)
        sq_remove(thread, -2);
    else
        sq_pop(thread, 1);
    return SQ_SUCCEEDED(status);
}

} // namespace Tarnwell3D
