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
constexpr SQInteger kSmallIntegerMax = 2147483646;

// Squirrel numbers are single precision: a finite double beyond that range saturates instead
// of turning into an infinity; NaN and the infinities stay what they are.
SQFloat ToSquirrelFloat(double number)
{
    if (std::isfinite(number) && std::fabs(number) > FLT_MAX)
        return number > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<SQFloat>(number);
}

// Calls the CFunction whose instance is the closure's free variable with the Squirrel arguments.
SQInteger CallFunctionObject(HSQUIRRELVM vm)
{
    CSqScripting* binding = CSqScripting::FromVM(vm);
    SQInteger top = sq_gettop(vm);
    bool called = false;
    {
        auto* function = dynamic_cast<CFunction*>(binding->ToObject(vm, top));
        CArgumentArray arguments(static_cast<size_t>(top > 2 ? top - 2 : 0));
        CReturnValue result;
        if (!function)
            SetError("the function no longer exists");
        else if (binding->ReadArguments(vm, 2, top - 1, arguments))
        {
            g_szError[0] = '\0';
            called = function->Call(arguments, &result);
            if (!called && g_szError[0] == '\0')
                SetError("the called function failed"); // else the script error's own message
        }
        if (called && result.GetReturnArgument() && binding->PushArgument(result.GetReturnArgument(), vm))
            return 1;
    }
    if (!called)
        return sq_throwerror(vm, g_szError);
    return 0;
}

} // namespace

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
        return new CArgumentString(text, static_cast<size_t>(length));
    }
    case OT_ARRAY:
        return CreateArrayArgument(vm, index, depth);
    case OT_CLOSURE:
    {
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
    auto* holder = new CArgumentSqRef();
    holder->GetReference().Set(m_pHandle, vm, index);
    return holder;
}

CArgument* CSqScripting::CreateInstanceArgument(HSQUIRRELVM vm, SQInteger index)
{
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
    sq_reseterror(vm);
    return nullptr;
}

CArgument* CSqScripting::CreateArrayArgument(HSQUIRRELVM vm, SQInteger index, int depth)
{
    if (depth >= kMaxArgumentDepth)
    {
        SetError("value nested deeper than %d levels (does it contain itself?)", kMaxArgumentDepth);
        return nullptr;
    }
    SQInteger size = sq_getsize(vm, index);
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
        sq_pop(vm, 1);
        if (!element)
        {
            array->Release();
            return nullptr;
        }
        array->Append(element);
    }
    return array;
}

bool CSqScripting::PushArgument(const CArgument* value, HSQUIRRELVM vm, int depth)
{
    if (depth >= kMaxArgumentDepth)
    {
        SetError("value nested deeper than %d levels", kMaxArgumentDepth);
        return false;
    }
    switch (value ? value->GetType() : static_cast<uint8_t>(ARGUMENT_NIL))
    {
    case ARGUMENT_BOOLEAN:
        sq_pushbool(vm, value->ToBoolean() ? SQTrue : SQFalse);
        return true;
    case ARGUMENT_STRING:
    {
        size_t length = 0;
        const char* text = value->ToString(&length);
        sq_pushstring(vm, text, static_cast<SQInteger>(length));
        return true;
    }
    case ARGUMENT_INTEGER:
    case ARGUMENT_LONGINTEGER:
    {
        int64_t number = 0;
        value->ToNumber(number);
        sq_pushinteger(vm, number);
        return true;
    }
    case ARGUMENT_FLOAT:
    case ARGUMENT_DOUBLE:
    {
        double number = 0;
        value->ToNumber(number);
        sq_pushfloat(vm, ToSquirrelFloat(number));
        return true;
    }
    case ARGUMENT_OBJECT:
    case ARGUMENT_NETOBJECT:
        PushReferenceable(value->ToObject(), vm);
        return true;
    case ARGUMENT_VECTOR2D:
    case ARGUMENT_VECTOR3D:
    case ARGUMENT_MATRIX4X4:
    {
        CBaseObject* object = Reflection::FromValue(value, GetScripting());
        PushReferenceable(object, vm); // null when the value class is not registered
        if (object)
            object->Release();
        return true;
    }
    case ARGUMENT_SQREF:
        static_cast<const CArgumentSqRef*>(value)->GetReference().Push(vm);
        return true;
    case ARGUMENT_BYTES:
    {
        const std::vector<uint8_t>& bytes = static_cast<const CArgumentBytes*>(value)->GetBytes();
        SQUserPointer data = sqstd_createblob(vm, static_cast<SQInteger>(bytes.size()));
        if (!data)
            sq_pushnull(vm);
        else if (!bytes.empty())
            memcpy(data, bytes.data(), bytes.size());
        return true;
    }
    case ARGUMENT_ARRAY:
    {
        auto* array = static_cast<const CArgumentArray*>(value);
        sq_newarray(vm, 0);
        for (const CArgument* element : *array)
        {
            if (!PushArgument(element, vm, depth + 1))
            {
                sq_pop(vm, 1);
                return false;
            }
            sq_arrayappend(vm, -2);
        }
        return true;
    }
    case ARGUMENT_MAP:
    {
        auto* map = static_cast<const CArgumentMap*>(value);
        sq_newtable(vm);
        for (const auto& entry : *map)
        {
            sq_pushstring(vm, entry.first.data(), static_cast<SQInteger>(entry.first.size()));
            if (!PushArgument(entry.second, vm, depth + 1))
            {
                sq_pop(vm, 2);
                return false;
            }
            sq_newslot(vm, -3, SQFalse);
        }
        return true;
    }
    case ARGUMENT_FUNCTION:
    {
        CFunction* function = value->ToFunction();
        auto* squirrelFunction = dynamic_cast<CSqFunction*>(function);
        if (squirrelFunction && squirrelFunction->GetEnvironment()->GetVM() == this && squirrelFunction->Push(vm))
            return true; // the script gets its own closure back
        if (squirrelFunction)
            sq_pop(vm, 1);
        if (!function || !function->GetReflectedClass())
        {
            sq_pushnull(vm);
            return true;
        }
        PushReferenceable(function, vm);
        sq_newclosure(vm, CallFunctionObject, 1);
        return true;
    }
    default:
        sq_pushnull(vm);
        return true;
    }
}

} // namespace Tarnwell3D
