// Calling a native function and reading its arguments and results through the call frame.
#include "Engine/Native.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Engine/ModuleNativeState.h"
#include "Engine/Reflection.h"
#include "Engine/StreamObject.h"

namespace Tarnwell3D
{

// Tables, functions, "any type" and open argument lists can carry values a fast frame cannot
// hold, so their natives would only fall back on every call; the other symbols are simple.
static bool HasSimpleMask(const std::string& mask)
{
    // Any symbol outside this set, '*' for one, keeps the native off the fast path; an empty mask
    // counts as simple.
    return mask.find_first_not_of("bifsxzvt|") == std::string::npos;
}

// Only a plain native callback whose mask is simple may use the fast path; a null callback never
// does.
ScriptFunction::ScriptFunction(const char* name, const char* mask, NativeFunction callback)
    : m_Name(name ? name : ""), m_Mask(mask ? mask : ""), m_pCallback(callback),
      m_bFastPath(callback && HasSimpleMask(m_Mask))
{
}

// A module callback is reached through CallOther and CallModuleFunction rather than as a plain
// native.
ScriptFunction::ScriptFunction(const char* name, const char* mask, ModuleFunction callback)
    : m_Name(name ? name : ""), m_Mask(mask ? mask : ""), m_pModuleCallback(callback)
{
}

// Counts the fixed arguments: symbols before the first '|' or '*', leaving out 't'. Example:
// "bt|s" gives 1 and "if*" gives 2.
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

bool ScriptFunction::CallOther(CNativeState* state, int argumentCount, void* user) const
{
    if (m_pModuleCallback)
        return CallModuleFunction(m_pModuleCallback, m_Name.c_str(), state, argumentCount, user);
    // With no module callback there is nothing this path can run, so the call fails with a message
    // naming the function.
    SetError("Cannot call %s", m_Name.c_str());
    return false;
}

CNativeState::CNativeState(tScriptingRoot scripting, CResource* resource, const CArgumentArray* arguments,
                           CBaseObject* thisObject, CReturnValue* results)
    : m_Scripting(scripting), m_pResource(resource), m_pArguments(arguments), m_This(thisObject), m_pResults(results)
{
}

CReturnValue& CNativeState::GetResults()
{
    // A frame made without a results list gets its own on first use, so the returned reference is
    // always valid.
    if (!m_pResults)
        m_pResults = &m_OwnResults.emplace();
    return *m_pResults;
}

CArgument* CNativeState::GetArgument(size_t index) const
{
    // Fast arguments are boxed all together on the first boxed read and kept for the frame, so
    // later reads reuse the same boxed values.
    if (m_bFast && !m_BoxedArguments)
    {
        m_BoxedArguments.emplace(m_FastCount);
        for (size_t i = 0; i < m_FastCount; ++i)
            m_BoxedArguments->Append(m_pFastArguments[i].Box());
    }
    const CArgumentArray* arguments = m_bFast ? &*m_BoxedArguments : m_pArguments;
    // An index past the argument count gives null rather than reading outside the array.
    return index < GetArgumentCount() ? arguments->GetAt(index) : nullptr;
}

bool CNativeState::IsNull(size_t index) const
{
    if (m_bFast)
    {
        const tNativeValue* fast = GetFastArgument(index);
        // A missing argument counts as null, so optional trailing arguments pass allowNull checks.
        return !fast || fast->IsNull();
    }
    CArgument* argument = GetArgument(index);
    return !argument || argument->IsNull();
}

bool CNativeState::TypeError(const char* type, size_t index)
{
    // Indexes are zero-based but reported from 1: index 0 gives "Expected boolean for argument 1".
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
    if (m_bFast)
    {
        const tNativeValue* fast = GetFastArgument(index);
        // TypeError always returns false, so the check fails right after recording its message.
        if (!fast || fast->m_Type != ARGUMENT_BOOLEAN)
            return TypeError("boolean", index);
        value = fast->m_bBoolean;
        return true;
    }
    const CArgument* argument = GetArgument(index);
    if (!argument || !argument->IsBoolean())
        return TypeError("boolean", index);
    value = argument->ToBoolean();
    return true;
}

const char* CNativeState::CheckString(size_t index, size_t* length)
{
    if (m_bFast)
    {
        const tNativeValue* fast = GetFastArgument(index);
        if (!fast || fast->m_Type != ARGUMENT_STRING)
        {
            TypeError("string", index);
            return nullptr;
        }
        // length may be null when the caller does not need it.
        if (length)
            *length = fast->m_String.m_Length;
        return fast->m_String.m_pText;
    }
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
    if (m_bFast) // byte buffers never take the fast path: only a string can be here
    {
        const tNativeValue* fast = GetFastArgument(index);
        if (fast && fast->m_Type == ARGUMENT_STRING)
        {
            length = fast->m_String.m_Length;
            return reinterpret_cast<const uint8_t*>(fast->m_String.m_pText);
        }
        TypeError("bytes", index);
        return nullptr;
    }
    const CArgument* argument = GetArgument(index);
    // Strings are accepted as bytes as well as byte buffers.
    if (argument && argument->IsString())
        return reinterpret_cast<const uint8_t*>(argument->ToString(&length));
    if (argument && argument->GetType() == ARGUMENT_BYTES)
    {
        const std::vector<uint8_t>& bytes = static_cast<const CArgumentBytes*>(argument)->GetBytes();
        length = bytes.size();
        // Static so the pointer outlives the call; an empty buffer still gets a non-null pointer
        // with length 0.
        static const uint8_t kEmpty = 0; // a valid pointer for an empty buffer
        return bytes.empty() ? &kEmpty : bytes.data();
    }
    TypeError("bytes", index);
    return nullptr;
}

// An array of exactly `count` numbers, read into `components`.
static bool ReadNumberArray(const CArgument* argument, float* components, size_t count)
{
    // All or nothing: a wrong count or any non-number element fails, and components may then be
    // partly written.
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
    if (m_bFast) // arrays never take the fast path
    {
        const tNativeValue* fast = GetFastArgument(index);
        if (!fast || fast->m_Type != ARGUMENT_VECTOR2D)
            return TypeError("Vector2D", index);
        value = fast->m_Vector2D;
        return true;
    }
    const CArgument* argument = GetArgument(index);
    // A Vector2D value is taken first; otherwise an array of exactly two numbers is read, so [1,
    // 2] gives (1, 2).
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
    if (m_bFast)
    {
        const tNativeValue* fast = GetFastArgument(index);
        if (!fast || fast->m_Type != ARGUMENT_VECTOR3D)
            return TypeError("Vector3D", index);
        value = fast->m_Vector3D;
        return true;
    }
    const CArgument* argument = GetArgument(index);
    // Same rule with three numbers: [1, 2, 3] gives (1, 2, 3).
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
    if (m_bFast) // a matrix argument always takes the boxed path
        return TypeError("Matrix4x4", index);
    const CArgument* argument = GetArgument(index);
    if (!argument || !argument->IsMatrix4x4())
        return TypeError("Matrix4x4", index);
    return argument->ToMatrix4x4(value);
}

CBaseObject* CNativeState::GetObjectArgument(size_t index) const
{
    if (m_bFast)
    {
        const tNativeValue* fast = GetFastArgument(index);
        return fast && fast->m_Type == ARGUMENT_OBJECT ? fast->m_pObject : nullptr;
    }
    const CArgument* argument = GetArgument(index);
    return argument && argument->IsObject() ? argument->ToObject() : nullptr;
}

bool CNativeState::CheckClass(ReflectedClass* reflectedClass, size_t index, bool allowNull, CBaseObject** object)
{
    // With allowNull, a null or missing argument succeeds with *object null before any class test.
    if (allowNull && IsNull(index))
    {
        *object = nullptr;
        return true;
    }
    CBaseObject* candidate = GetObjectArgument(index);
    ReflectedClass* candidateClass = candidate ? candidate->GetReflectedClass() : nullptr;
    if (!candidateClass || !reflectedClass || !candidateClass->IsA(reflectedClass))
        return TypeError(reflectedClass ? reflectedClass->GetName() : "Instance", index);
    *object = candidate;
    return true;
}

CBaseObject* CNativeState::CheckReferenceable(size_t index)
{
    // An object of any class passes; only a non-object or missing argument is a type error.
    CBaseObject* object = GetObjectArgument(index);
    if (!object)
        TypeError("Instance", index);
    return object;
}

CFunction* CNativeState::CheckFunction(size_t index)
{
    const CArgument* argument = m_bFast ? nullptr : GetArgument(index); // functions are never fast
    CFunction* function = argument && argument->IsFunction() ? argument->ToFunction() : nullptr;
    if (!function)
        TypeError("Function", index);
    return function;
}

Stream* CNativeState::CheckStream(size_t index)
{
    ReflectedClass* streamClass = m_Scripting.m_pGlobal ? m_Scripting.m_pGlobal->m_pStreamClass : nullptr;
    CBaseObject* object = GetObjectArgument(index);
    auto* streamObject = dynamic_cast<CStreamObject*>(object);
    // Both tests must pass: the object must be a CStreamObject and its reflected class must be the
    // global stream class or derive from it; with no global scripting root every stream is
    // refused.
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
    CBaseObject* receiver = m_This.Get();
    if (!receiver)
        return Error("'this' is null");
    // A null reflectedClass accepts any receiver.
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
    // Reports a failed receiver check without looking at the receiver; a null class names
    // "Instance".
    return Error("%s expected for 'this'", reflectedClass ? reflectedClass->GetName() : "Instance");
}

// How each simple result is boxed when it is not kept by value.
static void AddBoxed(CReturnValue& results, bool value)
{
    results.AddBoolean(value);
}

static void AddBoxed(CReturnValue& results, const CVector2D& value)
{
    results.AddVector2D(value);
}

static void AddBoxed(CReturnValue& results, const CVector3D& value)
{
    results.AddVector3D(value);
}

template <typename T> static void AddBoxed(CReturnValue& results, T number)
{
    results.AddNumber(number);
}

// DropsResult decides here as in the other returns; the overload is picked by type, with numbers
// going through AddNumber.
template <typename T> void CNativeState::ReturnBoxed(const T& value)
{
    if (!DropsResult())
        AddBoxed(GetResults(), value);
}

// The kinds ReturnSimple boxes.
template void CNativeState::ReturnBoxed(const bool&);
// Explicit instantiations, so ReturnBoxed can be defined in this file and still be called from
// other files for these types.
template void CNativeState::ReturnBoxed(const int32_t&);
template void CNativeState::ReturnBoxed(const int64_t&);
template void CNativeState::ReturnBoxed(const float&);
template void CNativeState::ReturnBoxed(const double&);
template void CNativeState::ReturnBoxed(const CVector2D&);
template void CNativeState::ReturnBoxed(const CVector3D&);

void CNativeState::ReturnNull()
{
    // Each result goes one of three ways: kept by value in the fast result, boxed into the results
    // list, or dropped when DropsResult holds.
    if (KeepsFastResult())
        SetFastResult().SetNull();
    else if (!DropsResult())
        GetResults().AddNull();
}

void CNativeState::ReturnUndefined()
{
    if (KeepsFastResult())
        SetFastResult().m_Type = ARGUMENT_UNDEFINED;
    else if (!DropsResult())
        GetResults().AddUndefined();
}

void CNativeState::ReturnString(const char* text)
{
    ReturnString(text, strlen(text));
}

void CNativeState::ReturnString(const char* text, size_t length)
{
    // The text is copied into m_FastText so the fast result does not point at the caller's memory;
    // the length must be below the buffer size to leave room for the terminating zero.
    if (KeepsFastResult() && length < sizeof(m_FastText)) // longer texts are boxed
    {
        memcpy(m_FastText, text, length);
        m_FastText[length] = '\0';
        SetFastResult().SetString(m_FastText, length);
    }
    else if (!DropsResult())
        GetResults().AddString(text, length);
}

void CNativeState::ReturnBytes(const uint8_t* data, size_t length)
{
    // Bytes and matrices have no fast form and are always boxed unless dropped.
    if (!DropsResult())
        GetResults().AddBytes(data, length);
}

void CNativeState::ReturnMatrix4x4(const CMatrix4x4& value)
{
    if (!DropsResult())
        GetResults().Append(new CArgumentMatrix4x4(value));
}

void CNativeState::ReturnObject(CBaseObject* object)
{
    if (KeepsFastResult())
    {
        if (!object)
            SetFastResult().SetNull();
        else
        {
            object->AddRef(); // released with the frame
            SetFastResult().m_Type = ARGUMENT_OBJECT;
            m_FastResult.m_pObject = object;
        }
    }
    else if (!DropsResult())
        GetResults().AddObject(object);
}

void CNativeState::ReturnStream(Stream* stream)
{
    if (stream == nullptr)
    {
        // A null stream is returned as script null rather than as an empty stream object.
        ReturnNull();
        return;
    }
    Strong<CStreamObject> object = Strong<CStreamObject>::Adopt(new CStreamObject(stream));
    // The stream object gets the global stream class so CheckStream accepts it when it comes back
    // as an argument.
    if (m_Scripting.m_pGlobal)
        object->SetReflectedClass(m_Scripting.m_pGlobal->m_pStreamClass);
    ReturnObject(object.Get());
}

void CNativeState::Return(const CArgument* value)
{
    if (!DropsResult())
        GetResults().Add(value);
}

void CNativeState::ReturnAndOwn(CArgument* value)
{
    // A null value fails the assertion and returns nothing.
    if (!GASSERT(value))
        return;
    // Ownership passes in either way: a dropped result is released here so it does not leak.
    if (DropsResult())
        value->Release();
    else
        GetResults().Append(value);
}

bool CNativeState::Error(const char* format, ...)
{
    // Messages longer than 4095 characters are cut.
    char message[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    SetError("%s", message);
    // The flag is set after SetError, and false is returned so checks can end with return
    // Error(...).
    m_bHasError = true;
    return false;
}

} // namespace Tarnwell3D
