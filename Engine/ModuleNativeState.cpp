// A call frame as module functions see it.
#include "Engine/ModuleNativeState.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Engine/ArgumentInterface.h"
#include "Engine/ObjectInterface.h"
#include "Engine/ReflectionInterfaces.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

// Only INativeState is offered; on success a reference is added, and Release gives it back without
// ever freeing the frame.
Result CModuleNativeState::GetInterface(const tUUID& id, void** out)
{
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    if (id != INativeState::ID)
        return RESULT_NOT_FOUND;
    AddRef();
    *out = static_cast<INativeState*>(this);
    return RESULT_OK;
}

bool CModuleNativeState::SetError(const char* format, ...)
{
    // The message is cut to 4095 characters, and a null format reports an empty one. It goes
    // through "%s" so percent signs in it are not read again as formats, and the frame's Error
    // result (false) is passed back.
    char message[4096] = "";
    if (format)
    {
        va_list arguments;
        va_start(arguments, format);
        vsnprintf(message, sizeof(message), format, arguments);
        va_end(arguments);
    }
    return m_pState->Error("%s", message);
}

Result CModuleNativeState::GetArgument(size_t index, IArgument** out)
{
    if (!out)
        return RESULT_NULL_POINTER;
    // A missing index and an argument holding null both give RESULT_OUT_OF_RANGE with *out null;
    // otherwise *out is a new wrapper around the frame's argument.
    CArgument* value = m_pState->GetArgument(index);
    *out = value && !value->IsNull() ? new CArgumentInterface(value) : nullptr;
    return *out ? RESULT_OK : RESULT_OUT_OF_RANGE;
}

Result CModuleNativeState::CheckBoolean(size_t index, bool* value)
{
    if (!value)
        return RESULT_NULL_POINTER;
    // On a wrong type the frame has already recorded its type error; the module only sees
    // RESULT_REFUSED.
    return m_pState->CheckBoolean(index, *value) ? RESULT_OK : RESULT_REFUSED;
}

const char* CModuleNativeState::CheckString(size_t index, size_t* length)
{
    return m_pState->CheckString(index, length);
}

Result CModuleNativeState::CheckVector2D(size_t index, float* value)
{
    CVector2D vector;
    if (!value)
        return RESULT_NULL_POINTER;
    if (!m_pState->CheckVector2D(index, vector))
        return RESULT_REFUSED;
    value[0] = vector.x;
    value[1] = vector.y;
    return RESULT_OK;
}

Result CModuleNativeState::CheckVector3D(size_t index, float* value)
{
    CVector3D vector;
    if (!value)
        return RESULT_NULL_POINTER;
    if (!m_pState->CheckVector3D(index, vector))
        return RESULT_REFUSED;
    value[0] = vector.x;
    value[1] = vector.y;
    value[2] = vector.z;
    return RESULT_OK;
}

Result CModuleNativeState::CheckVector4D(size_t index, float*)
{
    // A type error is recorded on the frame even though nothing is read, so the frame carries an
    // error for this argument as well as the RESULT_NOT_SUPPORTED result.
    m_pState->TypeError("Vector4D", index); // no script value has four components
    return RESULT_NOT_SUPPORTED;
}

Result CModuleNativeState::CheckMatrix4x4(size_t index, float* value)
{
    CMatrix4x4 matrix;
    if (!value)
        return RESULT_NULL_POINTER;
    if (!m_pState->CheckMatrix4x4(index, matrix))
        return RESULT_REFUSED;
    // Copies sizeof(matrix.m) bytes, the full matrix in its stored order, so value must be large
    // enough for all of it.
    memcpy(value, matrix.m, sizeof(matrix.m));
    return RESULT_OK;
}

Result CModuleNativeState::CheckClass(IReflectedClass* reflectedClass, size_t index, bool allowNull, IBaseObject** out)
{
    // A null out or a class that does not unwrap to an engine class fails before the frame is
    // asked, so no type error is recorded for it.
    ReflectedClass* expected = CClassInterface::Unwrap(reflectedClass);
    if (!out || !expected)
        return RESULT_NULL_POINTER;
    CBaseObject* object = nullptr;
    *out = nullptr;
    if (!m_pState->CheckClass(expected, index, allowNull, &object))
        return RESULT_REFUSED;
    *out = CObjectInterface::Get(object);
    return RESULT_OK;
}

Result CModuleNativeState::CheckObject(size_t index, IBaseObject** out)
{
    if (!out)
        return RESULT_NULL_POINTER;
    *out = CObjectInterface::Get(m_pState->CheckReferenceable(index));
    return *out ? RESULT_OK : RESULT_REFUSED;
}

Result CModuleNativeState::CheckFunction(size_t index, IFunction** out)
{
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    CFunction* function = m_pState->CheckFunction(index);
    if (!function)
        return RESULT_REFUSED;
    *out = GetFunctionInterface(function);
    // A function the frame accepts but that has no interface form gives RESULT_NOT_SUPPORTED, with
    // no type error recorded.
    return *out ? RESULT_OK : RESULT_NOT_SUPPORTED;
}

Result CModuleNativeState::CheckStream(size_t index, IStream** out)
{
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    CArgument* argument = m_pState->GetArgument(index);
    // Here the argument object itself must be a Stream; the frame's own CheckStream instead looks
    // for a CStreamObject wrapping one.
    CBaseObject* object = argument && argument->IsObject() ? argument->ToObject() : nullptr;
    if (!dynamic_cast<Stream*>(object))
    {
        m_pState->TypeError("Stream", index);
        return RESULT_REFUSED;
    }
    *out = CObjectInterface::Get(object);
    return RESULT_OK;
}

Result CModuleNativeState::CheckThis(IBaseObject** out, IReflectedClass* reflectedClass)
{
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    // A null reflectedClass accepts any receiver; a non-null one that does not unwrap is refused
    // as a null pointer rather than widening the check.
    ReflectedClass* expected = CClassInterface::Unwrap(reflectedClass);
    if (reflectedClass && !expected)
        return RESULT_NULL_POINTER;
    CBaseObject* object = nullptr;
    if (!m_pState->GetThis(expected, &object))
        return RESULT_REFUSED;
    *out = CObjectInterface::Get(object);
    return RESULT_OK;
}

Result CModuleNativeState::GetThis(IBaseObject** out, IReflectedClass* reflectedClass)
{
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    // Unlike CheckThis, this records no error on the frame: a missing receiver or one of the wrong
    // class only gives RESULT_NOT_FOUND.
    CBaseObject* object = m_pState->GetThisObject();
    ReflectedClass* expected = CClassInterface::Unwrap(reflectedClass);
    ReflectedClass* actual = object ? object->GetReflectedClass() : nullptr;
    if (!object || (reflectedClass && (!expected || !actual || !actual->IsA(expected))))
        return RESULT_NOT_FOUND;
    *out = CObjectInterface::Get(object);
    return RESULT_OK;
}

bool CModuleNativeState::HasReturned() const
{
    // Only the first result counts, and a null there does not, so a later return may still replace
    // it.
    const CArgument* first = m_pState->GetResults().GetReturnArgument();
    return first && !first->IsNull();
}

Result CModuleNativeState::ReturnValue(CArgument* value)
{
    // The value is released here because ownership came in with it. Example: ReturnNull then
    // ReturnInt32(5) leaves 5, since the null is cleared first; ReturnInt32(5) then ReturnInt32(6)
    // keeps 5 and gives RESULT_ALREADY_RETURNED.
    if (HasReturned())
    {
        value->Release();
        return RESULT_ALREADY_RETURNED;
    }
    m_pState->GetResults().Clear(); // a null returned before gives way
    m_pState->ReturnAndOwn(value);
    return RESULT_OK;
}

Result CModuleNativeState::Return(IArgument* value)
{
    CArgument* argument = CArgumentInterface::Unwrap(value);
    // A wrapper that does not unwrap to an engine argument gives RESULT_NULL_POINTER; otherwise
    // CopyValue's result is handed to ReturnValue, which takes it over.
    return argument ? ReturnValue(CopyValue(argument)) : RESULT_NULL_POINTER;
}

Result CModuleNativeState::ReturnNull()
{
    return ReturnValue(new CArgument(ARGUMENT_NIL));
}

Result CModuleNativeState::ReturnUndefined()
{
    return ReturnValue(new CArgument(ARGUMENT_UNDEFINED));
}

Result CModuleNativeState::ReturnBoolean(bool value)
{
    return ReturnValue(new CArgumentBoolean(value));
}

Result CModuleNativeState::ReturnString(const char* text, size_t length)
{
    return text ? ReturnValue(new CArgumentString(text, length)) : RESULT_NULL_POINTER;
}

Result CModuleNativeState::ReturnStringZ(const char* text)
{
    // Length comes from strlen, so the text must be zero-terminated and ends at its first zero
    // byte; ReturnString takes text with embedded zeros.
    return text ? ReturnString(text, strlen(text)) : RESULT_NULL_POINTER;
}

Result CModuleNativeState::ReturnInt32(int32_t value)
{
    return ReturnValue(new CArgumentInteger(value));
}

Result CModuleNativeState::ReturnUInt32(uint32_t value)
{
    return ReturnValue(NewUnsignedValue(value));
}

Result CModuleNativeState::ReturnInt64(int64_t value)
{
    return ReturnValue(new CArgumentLongInteger(value));
}

Result CModuleNativeState::ReturnUInt64(uint64_t value)
{
    return ReturnValue(NewUnsignedValue(value));
}

Result CModuleNativeState::ReturnSingle(float value)
{
    return ReturnValue(new CArgumentFloat(value));
}

Result CModuleNativeState::ReturnDouble(double value)
{
    return ReturnValue(new CArgumentDouble(value));
}

Result CModuleNativeState::ReturnVector2D(const float* value)
{
    return value ? ReturnValue(NewVector2DValue(value)) : RESULT_NULL_POINTER;
}

Result CModuleNativeState::ReturnVector3D(const float* value)
{
    return value ? ReturnValue(NewVector3DValue(value)) : RESULT_NULL_POINTER;
}

Result CModuleNativeState::ReturnVector4D(const float*)
{
    // Unlike CheckVector4D, this records no error on the frame.
    return RESULT_NOT_SUPPORTED;
}

Result CModuleNativeState::ReturnMatrix4x4(const float* value)
{
    return value ? ReturnValue(NewMatrixValue(value)) : RESULT_NULL_POINTER;
}

Result CModuleNativeState::ReturnObject(IBaseObject* object)
{
    CBaseObject* engineObject = CObjectInterface::Unwrap(object);
    // A null object returns script null; a non-null one that is not an engine object is refused
    // with RESULT_NULL_POINTER.
    if (!engineObject)
        return object ? RESULT_NULL_POINTER : ReturnNull();
    return ReturnValue(engineObject->CreateArgument());
}

Result CModuleNativeState::ReturnStream(IStream* stream)
{
    CBaseObject* engineObject = CObjectInterface::Unwrap(stream);
    return engineObject ? ReturnValue(engineObject->CreateArgument()) : RESULT_NULL_POINTER;
}

bool CallModuleFunction(ModuleFunction callback, const char* name, CNativeState* state, int argumentCount, void* user)
{
    // The wrapper lives only on this stack for this one call, so the INativeState a module is
    // given is gone once the callback returns.
    CModuleNativeState moduleState(state);
    try
    {
        return callback(&moduleState, argumentCount, user);
    }
    catch (const std::exception& exception)
    {
        // Catching here keeps the exception from unwinding through the engine; the error result
        // takes the place of the callback's own return.
        return state->Error("Module function %s threw: %s", name, exception.what());
    }
    catch (...)
    {
        return state->Error("Module function %s threw an exception", name);
    }
}

} // namespace Tarnwell3D
