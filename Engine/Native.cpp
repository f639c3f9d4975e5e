// Calling a native function and reading its arguments and results through the call frame.
#include "Engine/Native.h"

#include <cstdarg>
#include <cstdio>

#include "Engine/ModuleNativeState.h"
#include "Engine/Reflection.h"
#include "Engine/StreamObject.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

ScriptFunction::ScriptFunction(const char* name, const char* mask, NativeFunction callback)
    : m_Name(name ? name : ""), m_Mask(mask ? mask : ""), m_pCallback(callback)
{
}

ScriptFunction::ScriptFunction(const char* name, const char* mask, ModuleFunction callback)
    : m_Name(name ? name : ""), m_Mask(mask ? mask : ""), m_pModuleCallback(callback)
{
}

int ScriptFunction::CalcArgumentCount() const
{
    int count = 0;
    for (char symbol : m_Mask)
    {
        if (symbol == '|' || symbol == '*')
            break;
        if (symbol != 't')
            ++count;
    }
    return count;
}

bool ScriptFunction::Call(CNativeState* state, int argumentCount, void* user) const
{
    if (m_pCallback)
        return m_pCallback(state, argumentCount, user);
    if (m_pModuleCallback)
        return CallModuleFunction(m_pModuleCallback, m_Name.c_str(), state, argumentCount, user);
    SetError("Cannot call %s", m_Name.c_str());
    return false;
}

CNativeState::CNativeState(CScripting* scripting, CResource* resource, const CArgumentArray* arguments,
                           CBaseObject* thisObject, CReturnValue* results)
    : m_pScripting(scripting), m_pResource(resource), m_pArguments(arguments), m_pThis(thisObject),
      m_RVal(results ? *results : m_OwnResults.emplace())
{
}

CArgument* CNativeState::GetArgument(size_t index) const
{
    return index < GetArgumentCount() ? m_pArguments->GetAt(index) : nullptr;
}

bool CNativeState::IsNull(size_t index) const
{
    CArgument* argument = GetArgument(index);
    return !argument || argument->IsNull();
}

bool CNativeState::TypeError(const char* type, size_t index)
{
    return Error("Expected %s for argument %d", type, static_cast<int>(index + 1));
}

const CArgument* CNativeState::CheckNumberArgument(size_t index, const char* type)
{
    const CArgument* argument = GetArgument(index);
    if (argument && argument->IsNumber())
        return argument;
    TypeError(type, index);
    return nullptr;
}

bool CNativeState::CheckBoolean(size_t index, bool& value)
{
    const CArgument* argument = GetArgument(index);
    if (!argument || !argument->IsBoolean())
        return TypeError("boolean", index);
    value = argument->ToBoolean();
    return true;
}

const char* CNativeState::CheckString(size_t index, size_t* length)
{
    const CArgument* argument = GetArgument(index);
    if (!argument || !argument->IsString())
    {
        TypeError("string", index);
        return nullptr;
    }
    return argument->ToString(length);
}

const uint8_t* CNativeState::CheckBytes(size_t index, size_t& length)
{
    const CArgument* argument = GetArgument(index);
    if (argument && argument->IsString())
        return reinterpret_cast<const uint8_t*>(argument->ToString(&length));
    if (argument && argument->GetType() == ARGUMENT_BYTES)
    {
        const std::vector<uint8_t>& bytes = static_cast<const CArgumentBytes*>(argument)->GetBytes();
        length = bytes.size();
        static const uint8_t kEmpty = 0; // a valid pointer for an empty buffer
        return bytes.empty() ? &kEmpty : bytes.data();
    }
    TypeError("bytes", index);
    return nullptr;
}

// An array of exactly `count` numbers, read into `components`.
static bool ReadNumberArray(const CArgument* argument, float* components, size_t count)
{
    if (!argument->IsArray())
        return false;
    const CArgumentArray* array = static_cast<const CArgumentArray*>(argument);
    if (array->GetCount() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!array->GetAt(i)->IsNumber() || !array->GetAt(i)->ToNumber(components[i]))
            return false;
    return true;
}

bool CNativeState::CheckVector2D(size_t index, CVector2D& value)
{
    const CArgument* argument = GetArgument(index);
    if (argument && argument->IsVector2D())
        return argument->ToVector2D(value);
    float components[2];
    if (!argument || !ReadNumberArray(argument, components, 2))
        return TypeError("Vector2D", index);
    value = CVector2D(components[0], components[1]);
    return true;
}

bool CNativeState::CheckVector3D(size_t index, CVector3D& value)
{
    const CArgument* argument = GetArgument(index);
    if (argument && argument->IsVector3D())
        return argument->ToVector3D(value);
    float components[3];
    if (!argument || !ReadNumberArray(argument, components, 3))
        return TypeError("Vector3D", index);
    value = CVector3D(components[0], components[1], components[2]);
    return true;
}

bool CNativeState::CheckMatrix4x4(size_t index, CMatrix4x4& value)
{
    const CArgument* argument = GetArgument(index);
    if (!argument || !argument->IsMatrix4x4())
        return TypeError("Matrix4x4", index);
    return argument->ToMatrix4x4(value);
}

bool CNativeState::CheckClass(ReflectedClass* reflectedClass, size_t index, bool allowNull, CBaseObject** object)
{
    const CArgument* argument = GetArgument(index);
    if (allowNull && (!argument || argument->IsNull()))
    {
        *object = nullptr;
        return true;
    }
    CBaseObject* candidate = argument && argument->IsObject() ? argument->ToObject() : nullptr;
    ReflectedClass* candidateClass = candidate ? candidate->GetReflectedClass() : nullptr;
    if (!candidateClass || !reflectedClass || !candidateClass->IsA(reflectedClass))
        return TypeError(reflectedClass ? reflectedClass->GetName() : "Instance", index);
    *object = candidate;
    return true;
}

CBaseObject* CNativeState::CheckReferenceable(size_t index)
{
    const CArgument* argument = GetArgument(index);
    CBaseObject* object = argument && argument->IsObject() ? argument->ToObject() : nullptr;
    if (!object)
        TypeError("Instance", index);
    return object;
}

CFunction* CNativeState::CheckFunction(size_t index)
{
    const CArgument* argument = GetArgument(index);
    CFunction* function = argument && argument->IsFunction() ? argument->ToFunction() : nullptr;
    if (!function)
        TypeError("Function", index);
    return function;
}

Stream* CNativeState::CheckStream(size_t index)
{
    CBaseObject* object = nullptr;
    ReflectedClass* streamClass = m_pScripting ? m_pScripting->GetGlobal()->m_pStreamClass : nullptr;
    const CArgument* argument = GetArgument(index);
    if (argument && argument->IsObject())
        object = argument->ToObject();
    auto* streamObject = dynamic_cast<CStreamObject*>(object);
    if (!streamObject || !streamClass || !object->GetReflectedClass() || !object->GetReflectedClass()->IsA(streamClass))
    {
        TypeError("Stream", index);
        return nullptr;
    }
    if (streamObject->GetStream() == nullptr)
        Error("Stream closed");
    return streamObject->GetStream();
}

bool CNativeState::GetThis(ReflectedClass* reflectedClass, CBaseObject** object)
{
    CBaseObject* receiver = m_pThis;
    if (!receiver)
        return Error("'this' is null");
    if (reflectedClass)
    {
        ReflectedClass* receiverClass = receiver->GetReflectedClass();
        if (!receiverClass || !receiverClass->IsA(reflectedClass))
            return Error("%s expected for 'this'", reflectedClass->GetName());
    }
    *object = receiver;
    return true;
}

bool CNativeState::ThisTypeError(ReflectedClass* reflectedClass)
{
    return Error("%s expected for 'this'", reflectedClass ? reflectedClass->GetName() : "Instance");
}

void CNativeState::ReturnNull()
{
    m_RVal.AddNull();
}

void CNativeState::ReturnUndefined()
{
    m_RVal.AddUndefined();
}

void CNativeState::ReturnBoolean(bool value)
{
    m_RVal.AddBoolean(value);
}

void CNativeState::ReturnNumber(int32_t value)
{
    m_RVal.AddNumber(value);
}

void CNativeState::ReturnNumber(int64_t value)
{
    m_RVal.AddNumber(value);
}

void CNativeState::ReturnNumber(float value)
{
    m_RVal.AddNumber(value);
}

void CNativeState::ReturnNumber(double value)
{
    m_RVal.AddNumber(value);
}

void CNativeState::ReturnString(const char* text)
{
    m_RVal.AddString(text);
}

void CNativeState::ReturnString(const char* text, size_t length)
{
    m_RVal.AddString(text, length);
}

void CNativeState::ReturnBytes(const uint8_t* data, size_t length)
{
    m_RVal.AddBytes(data, length);
}

void CNativeState::ReturnVector2D(const CVector2D& value)
{
    m_RVal.AddVector2D(value);
}

void CNativeState::ReturnVector3D(const CVector3D& value)
{
    m_RVal.AddVector3D(value);
}

void CNativeState::ReturnMatrix4x4(const CMatrix4x4& value)
{
    m_RVal.Append(new CArgumentMatrix4x4(value));
}

void CNativeState::ReturnObject(CBaseObject* object)
{
    m_RVal.AddObject(object);
}

void CNativeState::ReturnStream(Stream* stream)
{
    if (stream == nullptr)
    {
        ReturnNull();
        return;
    }
    Strong<CStreamObject> object = Strong<CStreamObject>::Adopt(new CStreamObject(stream));
    if (m_pScripting)
        object->SetReflectedClass(m_pScripting->GetGlobal()->m_pStreamClass);
    ReturnObject(object.Get());
}

void CNativeState::Return(const CArgument* value)
{
    m_RVal.Add(value);
}

void CNativeState::ReturnAndOwn(CArgument* value)
{
    if (GASSERT(value))
        m_RVal.Append(value);
}

bool CNativeState::Error(const char* format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    SetError("%s", message);
    m_bHasError = true;
    return false;
}

} // namespace Tarnwell3D
