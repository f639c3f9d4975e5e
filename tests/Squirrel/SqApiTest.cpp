// C API tests in the way the server binding uses it: native classes with type tags, release hooks
// and instance user pointers; native closures with free variables and typemasks; per-environment
// threads with their own root and constant tables; error handlers and references held from C.
#include "Squirrel/squirrel.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// A tNativeObject is allocated by NativeConstructor, held as an instance's user pointer and
// deleted by ReleaseObject.
struct tNativeObject
{
    SQInteger m_value;
};

// g_released counts release hook runs and is reset in SetUp, since it is shared by all tests.
int g_released = 0;
// Only the addresses of these two ints are used, as two distinct type tags.
int g_classTag = 0;
int g_otherTag = 0;

// The release hook deletes the object and counts the release; the size argument is not used.
SQInteger ReleaseObject(SQUserPointer p, SQInteger)
{
    delete static_cast<tNativeObject*>(p);
    ++g_released;
    return 1;
}

// Stack slot 1 is the new instance and slot 2 the argument. The "xn" mask set in SetUp has already
// checked both before this runs.
SQInteger NativeConstructor(HSQUIRRELVM v)
{
    SQInteger value = 0;
    sq_getinteger(v, 2, &value);
    sq_setinstanceup(v, 1, new tNativeObject{value});
    // Once the hook is set, the instance owns the object and frees it when the instance is freed.
    sq_setreleasehook(v, 1, ReleaseObject);
    return 0;
}

SQInteger NativeGet(HSQUIRRELVM v)
{
    SQUserPointer p = nullptr;
    // Passing &g_classTag with SQTrue makes the call fail for instances of other classes;
    // TypeTagIsChecked expects the resulting script error "invalid type tag".
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, &g_classTag, SQTrue)))
        return SQ_ERROR;
    sq_pushinteger(v, static_cast<tNativeObject*>(p)->m_value);
    return 1;
}

// Installed as the class's _inherited member; throwing from it makes any "extends Native"
// declaration fail with this message.
SQInteger RefuseInheritance(HSQUIRRELVM v)
{
    return sq_throwerror(v, "this class cannot be inherited");
}

SQInteger AddFreeVariable(HSQUIRRELVM v)
{
    SQInteger arg = 0, free = 0;
    sq_getinteger(v, 2, &arg);
    // With one free variable it sits at the top: addten(5) reads arg 5 and free 10 and returns 15.
    sq_getinteger(v, sq_gettop(v), &free); // free variables follow the arguments
    sq_pushinteger(v, arg + free);
    return 1;
}

// Pushes the name and a native closure and sets its parameter check and name, then adds the pair
// to the table. table is a negative index taken before the two pushes, so table - 2 still reaches
// it: -1 becomes -3. A positive index would be wrong here.
void AddFunction(HSQUIRRELVM v, SQInteger table, const char* name, SQFUNCTION f, SQInteger nparams, const char* mask)
{
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    // nparams counts `this`, so the constructor's 2 is the instance plus one number; a null mask
    // leaves the types unchecked.
    sq_setparamscheck(v, nparams, mask);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, table - 2, SQFalse);
}

// Print serves as both the print and the error function. It appends to the std::string set as the
// VM's foreign pointer, and vsnprintf cuts each call at 1023 bytes.
void Print(HSQUIRRELVM v, const SQChar* fmt, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    static_cast<std::string*>(sq_getforeignptr(v))->append(buf);
}

class SqApiTest : public ::testing::Test
{
protected:
    // The stack goes root, "Native", new class. Each AddFunction targets the class at -1, and the
    // newslot at -3 then stores the class in the root table before the root is popped.
    void SetUp() override
    {
        g_released = 0;
        // 1024 is the initial stack size.
        m_vm = sq_open(1024);
        sq_setforeignptr(m_vm, &m_output);
        sq_setprintfunc(m_vm, Print, Print);
        // class Native { constructor(v); get(); _inherited } with a type tag
        sq_pushroottable(m_vm);
        sq_pushstring(m_vm, "Native", -1);
        sq_newclass(m_vm, SQFalse);
        sq_settypetag(m_vm, -1, &g_classTag);
        AddFunction(m_vm, -1, "constructor", NativeConstructor, 2, "xn");
        AddFunction(m_vm, -1, "get", NativeGet, 1, "x");
        AddFunction(m_vm, -1, "_inherited", RefuseInheritance, -1, nullptr);
        sq_newslot(m_vm, -3, SQFalse);
        sq_pop(m_vm, 1);
    }
    void TearDown() override
    {
        // m_vm is null when a test has already closed the VM itself.
        if (m_vm)
            sq_close(m_vm);
    }
    // Runs `code` with the root table as `this`; returns false with m_error set on failure.
    bool Run(const std::string& code, HSQUIRRELVM v = nullptr)
    {
        // The compiled closure stays on the stack and the root table is pushed as its `this`; the
        // call takes that one parameter, returns nothing and does not run the error handler. The
        // closure is popped afterwards.
        v = v ? v : m_vm;
        if (SQ_FAILED(sq_compilebuffer(v, code.data(), SQInteger(code.size()), "api", SQFalse)))
            return Fail(v);
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse));
        sq_pop(v, 1);
        // Fail runs only when the call failed, and it returns false, so the result is false in
        // exactly that case.
        return ok || Fail(v);
    }
    bool Fail(HSQUIRRELVM v)
    {
        // The error object is pushed, and sq_tostring pushes its string form above it.
        sq_getlasterror(v);
        const SQChar* msg = "";
        sq_tostring(v, -1);
        sq_getstring(v, -1, &msg);
        // The message is copied into m_error before the pops, because msg points into a string
        // that the pop releases from the stack.
        m_error = msg;
        // Removes the error and its string form, leaving the stack as it was before the failure.
        sq_pop(v, 2);
        return false;
    }

    HSQUIRRELVM m_vm = nullptr;
    std::string m_output;
    std::string m_error;
};

TEST_F(SqApiTest, NativeClassWrapsUserPointerAndReleasesOnce)
{
    // Setting o to null drops the last reference, so the instance is released at once, before any
    // collection.
    ASSERT_TRUE(Run("local o = Native(42); print(o.get()); o = null;")) << m_error;
    EXPECT_EQ(m_output, "42");
    EXPECT_EQ(g_released, 1);
}

TEST_F(SqApiTest, ReleaseHookRunsForCyclesAndAtClose)
{
    // t refers to itself, so dropping it leaves a cycle that only the collector frees. kept stays
    // in the root table, so its object is released only when the VM closes: 0, then 1, then 2.
    ASSERT_TRUE(Run("local t = {}; t.o <- Native(1); t.self <- t; t = null; kept <- Native(2);")) << m_error;
    EXPECT_EQ(g_released, 0);
    sq_collectgarbage(m_vm);
    EXPECT_EQ(g_released, 1);
    // The VM is closed here so the release at close can be counted; m_vm is nulled so TearDown
    // does not close it a second time.
    sq_close(m_vm);
    m_vm = nullptr;
    EXPECT_EQ(g_released, 2);
}

TEST_F(SqApiTest, DroppedGeneratorReleasesItsCapturedLocals)
{
    // The generator is suspended at yield with o held by its frame and by the closure f; dropping
    // the generator must still release o.
    ASSERT_TRUE(
        Run("function g() { local o = Native(1); local f = @() o; yield 1; } local it = g(); resume it; it = null;"))
        << m_error;
    EXPECT_EQ(g_released, 1);
}

TEST_F(SqApiTest, TypeTagIsChecked)
{
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, "Other", -1);
    sq_newclass(m_vm, SQFalse);
    sq_settypetag(m_vm, -1, &g_otherTag);
    sq_newslot(m_vm, -3, SQFalse);
    sq_pop(m_vm, 1);
    // Other has a different type tag, so NativeGet rejects its instance.
    EXPECT_FALSE(Run("Native.get.call(Other())"));
    EXPECT_EQ(m_error, "invalid type tag");
    // "x" fails the constructor's 'n' mask before NativeConstructor runs.
    EXPECT_FALSE(Run("Native(\"x\")"));
    EXPECT_NE(m_error.find("invalid type"), std::string::npos) << m_error;
}

TEST_F(SqApiTest, NativeClassCannotBeInherited)
{
    EXPECT_FALSE(Run("class Derived extends Native {}"));
    EXPECT_EQ(m_error, "this class cannot be inherited");
}

TEST_F(SqApiTest, NativeClosureWithFreeVariableAndTypemask)
{
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, "addten", -1);
    // The 10 pushed here is taken by sq_newclosure as the closure's one free variable.
    sq_pushinteger(m_vm, 10);
    sq_newclosure(m_vm, AddFreeVariable, 1);
    // 2 counts `this` and one argument: '.' accepts any `this`, 'n' requires a number.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(m_vm, 2, ".n")));
    sq_setnativeclosurename(m_vm, -1, "addten");
    sq_newslot(m_vm, -3, SQFalse);
    sq_pop(m_vm, 1);
    ASSERT_TRUE(Run("print(addten(5))")) << m_error;
    EXPECT_EQ(m_output, "15");
    // Parameter numbering in the message skips `this`, so the first script argument is parameter
    // 1.
    EXPECT_FALSE(Run("addten(\"x\")"));
    EXPECT_NE(m_error.find("parameter 1 has an invalid type 'string'"), std::string::npos) << m_error;
    EXPECT_FALSE(Run("addten(1, 2)"));
    EXPECT_EQ(m_error, "wrong number of parameters");
}

TEST_F(SqApiTest, CalledNativeClosureIsFreedWithItsFreeVariables)
{
    ASSERT_TRUE(Run("held <- Native(3);")) << m_error;
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, "addheld", -1);
    sq_pushstring(m_vm, "held", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawdeleteslot(m_vm, -3, SQTrue))); // the instance becomes the free variable
    // The closure now holds the only reference to the Native instance, since its root slot was
    // just deleted.
    sq_newclosure(m_vm, AddFreeVariable, 1);
    sq_newslot(m_vm, -3, SQFalse);
    sq_pop(m_vm, 1);
    ASSERT_TRUE(Run("addheld(1); addheld(2);")) << m_error;
    // Deleting the closure frees it, and the count of 1 shows the captured instance went with it,
    // even after two calls.
    ASSERT_TRUE(Run("delete addheld;")) << m_error;
    EXPECT_EQ(g_released, 1);
}

// Makes a thread with its own root table (holding `print`) and returns it, keeping a reference.
HSQUIRRELVM MakeEnvironment(HSQUIRRELVM vm, HSQOBJECT& threadRef)
{
    // The new thread is pushed on vm's stack; the reference taken next keeps it alive after the
    // pop.
    HSQUIRRELVM thread = sq_newthread(vm, 1024);
    sq_getstackobj(vm, -1, &threadRef);
    sq_addref(vm, &threadRef);
    sq_pop(vm, 1);
    sq_newtable(thread);
    sq_pushstring(thread, "print", -1);
    // print is fetched from vm's root: sq_get replaces the key with the value, and sq_move copies
    // that value onto the thread's stack.
    sq_pushroottable(vm);
    sq_pushstring(vm, "print", -1);
    sq_get(vm, -2);
    sq_move(thread, vm, -1);
    // Pops the fetched value and the root table from vm; the copy stays on the thread.
    sq_pop(vm, 2);
    // The thread's stack now holds the new table, "print" and the function; sq_setroottable then
    // pops the table and makes it this thread's root.
    sq_newslot(thread, -3, SQFalse);
    sq_setroottable(thread);
    return thread;
}

TEST_F(SqApiTest, EnvironmentsHaveTheirOwnRootAndConstants)
{
    HSQOBJECT refA, refB;
    HSQUIRRELVM a = MakeEnvironment(m_vm, refA);
    HSQUIRRELVM b = MakeEnvironment(m_vm, refB);
    // Environment A compiles with its own constant table holding ENGINE_CONST.
    sq_pushconsttable(m_vm);
    // The original constant table is held by a reference so it can be put back after A's code
    // compiles.
    HSQOBJECT vmConsts;
    sq_getstackobj(m_vm, -1, &vmConsts);
    sq_addref(m_vm, &vmConsts);
    // The clone gets ENGINE_CONST = 77, and sq_setconsttable pops it and installs it; the pop then
    // removes the original pushed by sq_pushconsttable.
    sq_clone(m_vm, -1);
    sq_pushstring(m_vm, "ENGINE_CONST", -1);
    sq_pushinteger(m_vm, 77);
    sq_newslot(m_vm, -3, SQFalse);
    sq_setconsttable(m_vm);
    sq_pop(m_vm, 1);
    ASSERT_TRUE(Run("shared <- ENGINE_CONST; print(shared);", a)) << m_error;
    // The original constant table is restored and its reference dropped, so only code compiled in
    // between saw ENGINE_CONST.
    sq_pushobject(m_vm, vmConsts);
    sq_setconsttable(m_vm);
    sq_release(m_vm, &vmConsts);
    EXPECT_EQ(m_output, "77");
    // shared was created in A's root table, so B's root lacks it.
    EXPECT_FALSE(Run("print(shared)", b));
    EXPECT_EQ(m_error, "the index 'shared' does not exist");
    // ENGINE_CONST lived only in the clone, which was replaced before this compile.
    EXPECT_FALSE(Run("print(ENGINE_CONST)", b));
    EXPECT_FALSE(Run("print(shared)"));
    sq_release(m_vm, &refA);
    sq_release(m_vm, &refB);
    // Releasing both thread references lets the collector free them before TearDown.
    sq_collectgarbage(m_vm);
}

// These globals hold what RecordError saw; tests clear them first so a value left by an earlier
// test cannot pass.
SQInteger g_errorLine = 0;
std::string g_errorFunction;

SQInteger RecordError(HSQUIRRELVM v)
{
    SQStackInfos si;
    // Level 1 is read, and the assertions below expect it to be the failing function's frame.
    if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si)))
    {
        g_errorLine = si.line;
        g_errorFunction = si.funcname;
    }
    return 0;
}

TEST_F(SqApiTest, RuntimeErrorHandlerSeesTheFailingFrame)
{
    g_errorLine = 0; // what an earlier test recorded must not pass for this one's
    g_errorFunction.clear();
    sq_newclosure(m_vm, RecordError, 0);
    sq_seterrorhandler(m_vm);
    const char* code = "function broken() {\n  local x = null;\n  return x.field;\n}\nbroken();";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(m_vm, code, -1, "handler", SQTrue)));
    sq_pushroottable(m_vm);
    // The last argument lets the error reach the handler set above.
    EXPECT_TRUE(SQ_FAILED(sq_call(m_vm, 1, SQFalse, SQTrue)));
    EXPECT_EQ(g_errorFunction, "broken");
    EXPECT_EQ(g_errorLine, 3);
}

TEST_F(SqApiTest, RuntimeErrorLineIsTheFailingLineOfAStatement)
{
    g_errorLine = 0; // the previous test left 3 here, the very line this one expects
    g_errorFunction.clear();
    sq_newclosure(m_vm, RecordError, 0);
    sq_seterrorhandler(m_vm);
    const char* code = "local t = {\n  a = 1,\n  b = missing\n};";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(m_vm, code, -1, "lines", SQTrue)));
    sq_pushroottable(m_vm);
    EXPECT_TRUE(SQ_FAILED(sq_call(m_vm, 1, SQFalse, SQTrue)));
    EXPECT_EQ(g_errorLine, 3);
    EXPECT_EQ(g_errorFunction, "main");
}

std::string g_compileError;

// Records the first compile error as "source:line:column description".
void RecordCompileError(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line, SQInteger column)
{
    g_compileError = std::string(source) + ":" + std::to_string(line) + ":" + std::to_string(column) + " " + desc;
}

TEST_F(SqApiTest, CompileErrorsReportSourceLineAndColumn)
{
    g_compileError.clear();
    sq_setcompilererrorhandler(m_vm, RecordCompileError);
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(m_vm, "local a = 1;\nlocal b = ]", -1, "file.nut", SQTrue)));
    EXPECT_EQ(g_compileError, "file.nut:2:12 expression expected");
}

TEST_F(SqApiTest, ClosureInfoTellsParametersAndVarargs)
{
    ASSERT_TRUE(Run("function two(a, b) {} function more(a, ...) {} function later(a, b = 1) {}")) << m_error;
    struct Case
    {
        const char* name;
        SQInteger nparams; // `this` included
        SQBool varargs;
    };
    // The default value in later does not change its count: this, a and b give 3. more counts this
    // and a, plus varargs.
    const Case kCases[] = {{"two", 3, SQFalse}, {"more", 2, SQTrue}, {"later", 3, SQFalse}};
    sq_pushroottable(m_vm);
    for (const Case& c : kCases)
    {
        sq_pushstring(m_vm, c.name, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(m_vm, -2))) << c.name;
        SQInteger nparams = 0, nfreevars = 0;
        // varargs starts at the opposite of most expected values, so a call that left it untouched
        // would fail the check.
        SQBool varargs = SQTrue;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosureinfo(m_vm, -1, &nparams, &nfreevars))) << c.name;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosurevarargs(m_vm, -1, &varargs))) << c.name;
        EXPECT_EQ(nparams, c.nparams) << c.name;
        EXPECT_EQ(varargs, c.varargs) << c.name;
        sq_pop(m_vm, 1);
    }
    sq_pushinteger(m_vm, 5);
    SQBool varargs = SQFalse;
    // An integer is not a closure, so the query fails.
    EXPECT_TRUE(SQ_FAILED(sq_getclosurevarargs(m_vm, -1, &varargs)));
    // Pops the integer and the root table.
    sq_pop(m_vm, 2);
}

TEST_F(SqApiTest, CallsAndSlotAccess)
{
    ASSERT_TRUE(Run("function add(a, b) { return a + b; } data <- {x = 1, y = 2};")) << m_error;
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, "add", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(m_vm, -2)));
    sq_pushroottable(m_vm);
    sq_pushinteger(m_vm, 2);
    sq_pushinteger(m_vm, 40);
    // Stack: add, root as this, 2, 40, so 3 parameters; the result is pushed. The pop that follows
    // removes the result and the closure, leaving the root.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(m_vm, 3, SQTrue, SQFalse)));
    SQInteger sum = 0;
    sq_getinteger(m_vm, -1, &sum);
    EXPECT_EQ(sum, 42);
    sq_pop(m_vm, 2);
    sq_pushstring(m_vm, "data", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(m_vm, -2)));
    EXPECT_EQ(sq_getsize(m_vm, -1), 2);
    SQInteger total = 0;
    // A null starts the iteration; each successful sq_next pushes key and value above the
    // iterator, and popping 2 leaves the iterator for the next step. Values 1 + 2 give 3.
    sq_pushnull(m_vm);
    while (SQ_SUCCEEDED(sq_next(m_vm, -2)))
    {
        SQInteger value = 0;
        sq_getinteger(m_vm, -1, &value);
        total += value;
        sq_pop(m_vm, 2);
    }
    sq_pop(m_vm, 1);
    EXPECT_EQ(total, 3);
    sq_pushstring(m_vm, "missing", -1);
    EXPECT_TRUE(SQ_FAILED(sq_get(m_vm, -2)));
    // The failed get still consumed its key, leaving only root and data.
    EXPECT_EQ(sq_gettop(m_vm), 2);
    sq_pop(m_vm, 2);
    EXPECT_EQ(sq_gettop(m_vm), 0);
}

TEST_F(SqApiTest, ReferencesFromCKeepObjectsAlive)
{
    sq_newtable(m_vm);
    HSQOBJECT table;
    sq_getstackobj(m_vm, -1, &table);
    // With the added reference the table survives the collection even though nothing on the stack
    // holds it.
    sq_addref(m_vm, &table);
    sq_pop(m_vm, 1);
    sq_collectgarbage(m_vm);
    sq_pushobject(m_vm, table);
    sq_pushstring(m_vm, "k", -1);
    sq_pushinteger(m_vm, 1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_newslot(m_vm, -3, SQFalse)));
    EXPECT_EQ(sq_getsize(m_vm, -1), 1);
    sq_pop(m_vm, 1);
    // Drops the single reference taken at the start.
    EXPECT_TRUE(sq_release(m_vm, &table));
}

SQInteger SuspendFromNative(HSQUIRRELVM v)
{
    return sq_suspendvm(v);
}

TEST_F(SqApiTest, SuspendingAcrossANativeCallFails)
{
    sq_pushroottable(m_vm);
    AddFunction(m_vm, -1, "nativesuspend", SuspendFromNative, 1, nullptr);
    sq_pop(m_vm, 1);
    // The suspend is reached from a callback run by the native array apply, so a native call lies
    // between the thread and the suspend and it fails.
    EXPECT_FALSE(Run("local t = newthread(function() { [1].apply(@(v) nativesuspend()); }); t.call();"));
    EXPECT_NE(m_error.find("cannot suspend"), std::string::npos) << m_error;
}

TEST_F(SqApiTest, InstructionBudgetStopsRunawayScripts)
{
    // The budget is counted in instructions; the endless loop stops with the budget error.
    sq_setinstructionbudget(m_vm, 100000);
    EXPECT_FALSE(Run("while (true) {}"));
    EXPECT_EQ(m_error, "instruction budget exceeded");
    sq_setinstructionbudget(m_vm, 0);
    // 200000 iterations take at least 200000 instructions, more than the old budget, so this
    // passes only because 0 lifts the limit.
    EXPECT_TRUE(Run("for (local i = 0; i < 200000; i++) {}")) << m_error;
}

int g_budgetHookCalls = 0;
bool g_budgetHookRefuses = false;

// Returning SQ_OK lets the script go on; the thrown error stops it.
SQRESULT CountingBudgetHook(HSQUIRRELVM v)
{
    ++g_budgetHookCalls;
    return g_budgetHookRefuses ? sq_throwerror(v, "out of time") : SQ_OK;
}

TEST_F(SqApiTest, BudgetHookIsAskedEveryIntervalAndItsErrorCannotBeCaught)
{
    g_budgetHookCalls = 0;
    g_budgetHookRefuses = false;
    // The hook is asked every 1000 instructions.
    sq_setbudgethook(m_vm, 1000, CountingBudgetHook);
    // an empty counted loop runs one instruction a turn: about 40 intervals
    EXPECT_TRUE(Run("for (local i = 0; i < 40000; i++) {}")) << m_error;
    EXPECT_GE(g_budgetHookCalls, 20);
    EXPECT_LT(g_budgetHookCalls, 200);

    g_budgetHookRefuses = true;
    // The inner try/catch cannot catch the hook's error; otherwise the outer loop would never end.
    EXPECT_FALSE(Run("while (true) { try { while (true) {} } catch (e) {} }"));
    EXPECT_EQ(m_error, "out of time");

    g_budgetHookRefuses = false;
    // After a refusal the VM still runs new code.
    EXPECT_TRUE(Run("local x = 1;")) << m_error;
    // Zero and null remove the hook, so the loop after it calls nothing.
    sq_setbudgethook(m_vm, 0, nullptr);
    g_budgetHookCalls = 0;
    EXPECT_TRUE(Run("for (local i = 0; i < 20000; i++) {}")) << m_error;
    EXPECT_EQ(g_budgetHookCalls, 0);
}

TEST_F(SqApiTest, ArraysThroughTheApi)
{
    sq_newarray(m_vm, 0);
    for (SQInteger i = 0; i < 3; ++i)
    {
        sq_pushinteger(m_vm, i * 10);
        sq_arrayappend(m_vm, -2);
    }
    sq_pushstring(m_vm, "mid", -1);
    // After three appends the array is [0, 10, 20]; inserting at 1 gives [0, "mid", 10, 20].
    sq_arrayinsert(m_vm, -2, 1);
    EXPECT_EQ(sq_getsize(m_vm, -1), 4);
    // The removed last element is pushed, so slot -1 reads 20; the pop then brings the array back
    // to the top.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arraypop(m_vm, -1)));
    SQInteger last = 0;
    sq_getinteger(m_vm, -1, &last);
    EXPECT_EQ(last, 20);
    sq_pop(m_vm, 1);
    // Removing index 0 leaves ["mid", 10]; index 9 is out of range and fails, and the size stays
    // 2.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_arrayremove(m_vm, -1, 0)));
    EXPECT_TRUE(SQ_FAILED(sq_arrayremove(m_vm, -1, 9)));
    EXPECT_EQ(sq_getsize(m_vm, -1), 2);
    sq_pop(m_vm, 1);
}
} // namespace
