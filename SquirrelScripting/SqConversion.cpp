// Squirrel values to arguments and back. Both directions stop at the argument depth limit, so an
// array that contains itself cannot exhaust the C stack.
#include "SquirrelScripting/SqScripting.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/ArgumentCodec.h"
#include "Engine/ArgumentMap.h"
#include "Engine/ReflectionCalls.h"
#include "Squirrel/sqstdblob.h"
#include "SquirrelScripting/SqEnvironment.h"

namespace Tarnwell3D
{

namespace
{

// The range that stays a 32-bit integer; the top value itself goes to 64 bits, as scripts of
// the original servers expect.
constexpr SQInteger kSmallIntegerMin = -2147483647 - 1;
// The top value is kept out of the small range: 2147483646 becomes a CArgumentInteger, 2147483647
// a CArgumentLongInteger, and -2147483648 still a CArgumentInteger.
constexpr SQInteger kSmallIntegerMax = 2147483646;

// Squirrel numbers are single precision: a finite double beyond that range saturates instead
// of turning into an infinity; NaN and the infinities stay what they are.
SQFloat ToSquirrelFloat(double number)
{
    // For example, 1e40 becomes FLT_MAX and -1e40 becomes -FLT_MAX, while an infinity fails
    // isfinite and is cast unchanged.
    if (std::isfinite(number) && std::fabs(number) > FLT_MAX)
        return number > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<SQFloat>(number);
}

// Calls the CFunction whose instance is the closure's free variable with the Squirrel arguments.
SQInteger CallFunctionObject(HSQUIRRELVM vm)
{
    // The closure was made with one free variable, which Squirrel pushes after the call's
    // arguments. The stack is therefore 'this' at 1, the arguments from 2 to top-1, and the
    // function's wrapper at top.
    CSqScripting* binding = CSqScripting::FromVM(vm);
    SQInteger top = sq_gettop(vm);
    bool called = false;
    {
        auto* function = dynamic_cast<CFunction*>(binding->ToObject(vm, top));
        // For example, f(a, b) gives a top of 4, so two arguments are read from 2 and 3. A call
        // with no arguments has a top of 2 and an empty array.
        CArgumentArray arguments(static_cast<size_t>(top > 2 ? top - 2 : 0));
        CReturnValue result;
        if (!function)
            SetError("the function no longer exists");
        else if (binding->ReadArguments(vm, 2, top - 1, arguments))
        {
            // The buffer is cleared so that, once Call fails, an empty buffer shows that nothing
            // set a message of its own.
            g_szError[0] = '\0';
            called = function->Call(arguments, &result);
            if (!called && g_szError[0] == '\0')
                SetError("the called function failed"); // else the script error's own message
        }
        // Returning 1 makes Squirrel take the pushed value as the result. A call that succeeds
        // without a result, or whose result cannot be pushed, returns 0, and the script gets null.
        if (called && result.GetReturnArgument() && binding->PushArgument(result.GetReturnArgument(), vm))
            return 1;
    }
    // Arguments that could not be read, a vanished function and a failed call all become a
    // Squirrel error carrying the message in g_szError.
    if (!called)
        return sq_throwerror(vm, g_szError);
    return 0;
}

} // namespace

// The range is inclusive, and an empty range (first > last) succeeds. On the first value that
// cannot be converted it stops; the values already appended stay in the caller's array.
bool CSqScripting::ReadArguments(HSQUIRRELVM vm, SQInteger first, SQInteger last, CArgumentArray& arguments)
{
    for (SQInteger index = first; index <= last; ++index)
    {
        CArgument* value = CreateArgument(vm, index);
        if (!value)
            return false;
        arguments.Append(value);
    }
    return true;
}

// A negative index is made absolute first because array conversion pushes keys and elements, which
// would shift a relative index. For example, with a top of 5, -1 becomes 5.
CArgument* CSqScripting::CreateArgument(HSQUIRRELVM vm, SQInteger index, int depth)
{
    if (index < 0)
        index = sq_gettop(vm) + index + 1;
    switch (sq_gettype(vm, index))
    {
    case OT_NULL:
        return new CArgument(ARGUMENT_NIL);
    case OT_BOOL:
    {
        SQBool value = SQFalse;
        sq_getbool(vm, index, &value);
        return new CArgumentBoolean(value != SQFalse);
    }
    case OT_INTEGER:
    {
        SQInteger number = 0;
        sq_getinteger(vm, index, &number);
        if (number >= kSmallIntegerMin && number <= kSmallIntegerMax)
            return new CArgumentInteger(static_cast<int32_t>(number));
        return new CArgumentLongInteger(number);
    }
    case OT_FLOAT:
    {
        SQFloat number = 0;
        sq_getfloat(vm, index, &number);
        return new CArgumentFloat(number);
    }
    case OT_STRING:
    {
        const SQChar* text = nullptr;
        SQInteger length = 0;
        sq_getstringandsize(vm, index, &text, &length);
        // The length is passed along with the text, so the string is not cut at an embedded zero
        // byte.
        return new CArgumentString(text, static_cast<size_t>(length));
    }
    case OT_ARRAY:
        return CreateArrayArgument(vm, index, depth);
    case OT_CLOSURE:
    {
        // A script closure becomes a CSqFunction bound to the environment whose code is running.
        // Release gives up the reference from new, so the argument's hold is the one left.
        CSqScriptEnvironment* environment = GetRunningEnvironment();
        if (environment && environment->IsAlive())
        {
            CSqFunction* function = new CSqFunction(environment, vm, index);
            CArgument* value = new CArgumentFunction(function);
            function->Release();
            return value;
        }
        break; // no environment to bind it to: kept as a plain Squirrel value
    }
    case OT_INSTANCE:
        if (CArgument* value = CreateInstanceArgument(vm, index))
            return value;
        break;
    default:
        break;
    }
    // Every other value falls back here: tables, classes, native closures, a closure with no live
    // environment, and an instance that is neither a wrapper nor a blob. It is held as a counted
    // reference tied to the VM handle, and the pusher's EngineValue pushes it back unchanged.
    auto* holder = new CArgumentSqRef();
    holder->GetReference().Set(m_pHandle, vm, index);
    return holder;
}

CArgument* CSqScripting::CreateInstanceArgument(HSQUIRRELVM vm, SQInteger index)
{
    // A wrapper whose object is already gone becomes nil rather than a reference.
    if (IsWrapper(vm, index))
    {
        CBaseObject* object = ToObject(vm, index);
        return object ? Reflection::ToArgument(object, GetScripting()) : new CArgument(ARGUMENT_NIL);
    }
    SQUserPointer blob = nullptr;
    if (SQ_SUCCEEDED(sqstd_getblob(vm, index, &blob)))
    {
        SQInteger size = sqstd_getblobsize(vm, index);
        return new CArgumentBytes(static_cast<const uint8_t*>(blob), size > 0 ? static_cast<size_t>(size) : 0);
    }
    // A non-blob instance makes sqstd_getblob fail and leave an error, which is reset. The null
    // return then sends the caller to the reference fallback.
    sq_reseterror(vm);
    return nullptr;
}

CArgument* CSqScripting::CreateArrayArgument(HSQUIRRELVM vm, SQInteger index, int depth)
{
    // The top-level value is at depth 0 and each nested array adds one. An array that contains
    // itself therefore stops here with an error instead of recursing without end.
    if (depth >= kMaxArgumentDepth)
    {
        SetError("value nested deeper than %d levels (does it contain itself?)", kMaxArgumentDepth);
        return nullptr;
    }
    SQInteger size = sq_getsize(vm, index);
    // The array is presized to the length read before the loop.
    auto* array = new CArgumentArray(static_cast<size_t>(size));
    for (SQInteger position = 0; position < size; ++position)
    {
        sq_pushinteger(vm, position);
        if (SQ_FAILED(sq_rawget(vm, index)))
        {
            sq_reseterror(vm);
            break; // the array shrank meanwhile
        }
        CArgument* element = nullptr;
        if (sq_gettype(vm, -1) == OT_GENERATOR)
            SetError("cannot iterate a generator");
        else
            element = CreateArgument(vm, -1, depth + 1);
        // The element is popped before the result is checked, so the stack is back to its state on
        // both paths.
        sq_pop(vm, 1);
        if (!element)
        {
            // One element that fails drops the whole array; the error set below stays for the
            // caller.
            array->Release();
            return nullptr;
        }
        array->Append(element);
    }
    return array;
}

namespace
{

// The Squirrel operations of the shared conversion: one push per kind.
class CSqPusher
{
public:
    // Each method pushes exactly one value and returns true. The only exception is a nested
    // failure in Array or Map, which removes the partial container and returns false with nothing
    // pushed.
    CSqPusher(CSqScripting* binding, HSQUIRRELVM vm, int depth) : m_pBinding(binding), m_VM(vm), m_Depth(depth) {}

    bool Nil()
    {
        sq_pushnull(m_VM);
        return true;
    }
    bool Undefined() { return Nil(); }
    bool Boolean(bool value)
    {
        sq_pushbool(m_VM, value ? SQTrue : SQFalse);
        return true;
    }
    bool Integer(int64_t value)
    {
        sq_pushinteger(m_VM, value);
        return true;
    }
    bool Number(double value)
    {
        sq_pushfloat(m_VM, ToSquirrelFloat(value));
        return true;
    }
    bool String(const char* text, size_t length)
    {
        sq_pushstring(m_VM, text, static_cast<SQInteger>(length));
        return true;
    }
    bool Bytes(const std::vector<uint8_t>& bytes)
    {
        SQUserPointer data = sqstd_createblob(m_VM, static_cast<SQInteger>(bytes.size()));
        // If the blob cannot be created, a null is pushed instead, so the one-value rule holds.
        if (!data)
            sq_pushnull(m_VM);
        else if (!bytes.empty())
            memcpy(data, bytes.data(), bytes.size());
        return true;
    }
    bool Object(CBaseObject* object)
    {
        m_pBinding->PushReferenceable(object, m_VM); // null for null or an object without class
        return true;
    }
    bool ValueObject(CBaseObject* object) { return Object(object); }
    bool Array(const CArgumentArray& array)
    {
        // Each converted element is pushed above the array, and sq_arrayappend at -2 pops it into
        // the array.
        sq_newarray(m_VM, 0);
        for (const CArgument* element : array)
        {
            if (!m_pBinding->PushArgument(element, m_VM, m_Depth + 1))
            {
                sq_pop(m_VM, 1);
                return false;
            }
            sq_arrayappend(m_VM, -2);
        }
        return true;
    }
    bool Map(const CArgumentMap& map)
    {
        sq_newtable(m_VM);
        for (const auto& entry : map)
        {
            // The key is pushed before the value. On failure, popping 2 removes the key and the
            // table. On success, sq_newslot at -3 pops the key and the value into the table.
            sq_pushstring(m_VM, entry.first.data(), static_cast<SQInteger>(entry.first.size()));
            if (!m_pBinding->PushArgument(entry.second, m_VM, m_Depth + 1))
            {
                sq_pop(m_VM, 2);
                return false;
            }
            sq_newslot(m_VM, -3, SQFalse);
        }
        return true;
    }
    bool Function(CFunction* function)
    {
        auto* squirrelFunction = dynamic_cast<CSqFunction*>(function);
        // A closure from this same VM goes back as the original Squirrel closure. A closure that
        // is no longer held pushes null, which is popped before falling through to the wrapper
        // path.
        if (squirrelFunction && squirrelFunction->GetEnvironment()->GetVM() == m_pBinding &&
            squirrelFunction->Push(m_VM))
            return true; // the script gets its own closure back
        if (squirrelFunction)
            sq_pop(m_VM, 1);
        // A function without a reflected class cannot be wrapped, so it becomes null.
        if (!function || !function->GetReflectedClass())
            return Nil();
        m_pBinding->PushReferenceable(function, m_VM);
        // The wrapper instance becomes the closure's single free variable, which
        // CallFunctionObject finds at the top of its stack.
        sq_newclosure(m_VM, CallFunctionObject, 1);
        return true;
    }
    bool EngineValue(const CArgument& value)
    {
        // Only a held Squirrel reference can be pushed back; any other engine value becomes null.
        if (value.GetType() != ARGUMENT_SQREF)
            return Nil();
        static_cast<const CArgumentSqRef&>(value).GetReference().Push(m_VM);
        return true;
    }

private:
    CSqScripting* m_pBinding;
    HSQUIRRELVM m_VM;
    int m_Depth;
};

} // namespace

// The check comes before any push, so an argument at the depth limit fails without changing the
// stack.
bool CSqScripting::PushArgument(const CArgument* value, HSQUIRRELVM vm, int depth)
{
    if (depth >= kMaxArgumentDepth)
    {
        SetError("value nested deeper than %d levels", kMaxArgumentDepth);
        return false;
    }
    CSqPusher pusher(this, vm, depth);
    return VisitArgument(value, GetScripting(), pusher);
}

eNativeResult CSqScripting::PushResult(CNativeState& nativeState, HSQUIRRELVM vm)
{
    // Results start at depth 0, the same as a top-level argument.
    CSqPusher pusher(this, vm, 0);
    return VisitFirstResult(nativeState, pusher);
}

} // namespace Tarnwell3D
