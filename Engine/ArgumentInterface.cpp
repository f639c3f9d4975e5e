// Values as modules see them.
#include "Engine/ArgumentInterface.h"

#include <cstring>

#include "Engine/ArgumentMap.h"
#include "Engine/ObjectInterface.h"
#include "Engine/ReflectionInterfaces.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

CArgumentInterface::CArgumentInterface(CArgument* value) : m_pValue(value) {}

CArgumentInterface* CArgumentInterface::Adopt(CArgument* value)
{
    if (!value)
        return nullptr;
    CArgumentInterface* wrapper = new CArgumentInterface(value);
    // The constructor took its own reference, so dropping the caller's leaves exactly one, held by
    // the wrapper.
    value->Release(); // the wrapper's own reference remains
    return wrapper;
}

CArgument* CArgumentInterface::Unwrap(IArgument* value)
{
    // A pointer from another IArgument implementation fails the cast and gives null.
    CArgumentInterface* wrapper = dynamic_cast<CArgumentInterface*>(value);
    return wrapper ? wrapper->m_pValue.Get() : nullptr;
}

CArgument* CArgumentInterface::Unwrap(IArray* value)
{
    CArgumentInterface* wrapper = dynamic_cast<CArgumentInterface*>(value);
    // Only an array value is returned, which lets callers cast the result to CArgumentArray.
    return wrapper && wrapper->AsArray() ? wrapper->m_pValue.Get() : nullptr;
}

void* CArgumentInterface::Query(const tUUID& id)
{
    // IArray and IDictionary are answered only when the value is of that kind; IFunction hands out
    // the function's own interface, not this wrapper.
    if (id == IArgument::ID)
        return Self(static_cast<IArgument*>(this));
    if (id == IArray::ID && AsArray())
        return Self(static_cast<IArray*>(this));
    if (id == IDictionary::ID && AsMap())
        return Self(static_cast<IDictionary*>(this));
    if (id == IFunction::ID && m_pValue->IsFunction())
        return GetFunctionInterface(m_pValue->ToFunction());
    return nullptr;
}

CArgumentArray* CArgumentInterface::AsArray() const
{
    return m_pValue->IsArray() ? static_cast<CArgumentArray*>(m_pValue.Get()) : nullptr;
}

CArgumentMap* CArgumentInterface::AsMap() const
{
    return m_pValue->IsDictionary() ? static_cast<CArgumentMap*>(m_pValue.Get()) : nullptr;
}

Result CArgumentInterface::Clone(IArgument** out)
{
    // CopyValue gives one reference (a clone or the shared value) and Adopt makes it the
    // wrapper's.
    return GiveInterface<IArgument>(out, Adopt(CopyValue(m_pValue)));
}

Result CArgumentInterface::ToString(const char** text, size_t* length)
{
    if (!text)
        return RESULT_NULL_POINTER;
    if (!m_pValue->IsString())
        return RESULT_NOT_SUPPORTED;
    *text = m_pValue->ToString(length);
    return RESULT_OK;
}

Result CArgumentInterface::ToObject(IBaseObject** out, IReflectedClass* reflectedClass)
{
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    // A non-object value and an object value holding no object both report RESULT_NOT_FOUND, with
    // *out already cleared.
    CBaseObject* object = m_pValue->IsObject() ? m_pValue->ToObject() : nullptr;
    if (!object)
        return RESULT_NOT_FOUND;
    if (reflectedClass)
    {
        ReflectedClass* expected = CClassInterface::Unwrap(reflectedClass);
        ReflectedClass* actual = object->GetReflectedClass();
        // The object's class must be the expected class or one that IsA it; a class pointer that
        // cannot be unwrapped refuses every object.
        if (!expected || !actual || !actual->IsA(expected))
            return RESULT_NOT_FOUND;
    }
    *out = CObjectInterface::Get(object);
    return RESULT_OK;
}

Result CArgumentInterface::ToVector2D(float* value)
{
    CVector2D vector;
    if (!value)
        return RESULT_NULL_POINTER;
    // Both the kind and the conversion must succeed before the caller's buffer is written.
    if (!m_pValue->IsVector2D() || !m_pValue->ToVector2D(vector))
        return RESULT_NOT_SUPPORTED;
    value[0] = vector.x;
    value[1] = vector.y;
    return RESULT_OK;
}

Result CArgumentInterface::ToVector3D(float* value)
{
    CVector3D vector;
    if (!value)
        return RESULT_NULL_POINTER;
    if (!m_pValue->IsVector3D() || !m_pValue->ToVector3D(vector))
        return RESULT_NOT_SUPPORTED;
    value[0] = vector.x;
    value[1] = vector.y;
    value[2] = vector.z;
    return RESULT_OK;
}

Result CArgumentInterface::ToVector4D(float*)
{
    return RESULT_NOT_SUPPORTED; // no value of this server has four components
}

Result CArgumentInterface::ToMatrix4x4(float* value)
{
    CMatrix4x4 matrix;
    if (!value)
        return RESULT_NULL_POINTER;
    if (!m_pValue->IsMatrix4x4() || !m_pValue->ToMatrix4x4(matrix))
        return RESULT_NOT_SUPPORTED;
    // The caller's buffer must hold sizeof(matrix.m) bytes, copied in the layout of matrix.m.
    memcpy(value, matrix.m, sizeof(matrix.m));
    return RESULT_OK;
}

Result CArgumentInterface::ToFunction(IFunction** out)
{
    return GiveInterface(out, m_pValue->IsFunction() ? GetFunctionInterface(m_pValue->ToFunction()) : nullptr);
}

Result CArgumentInterface::ToStream(IStream** out)
{
    CBaseObject* object = m_pValue->IsObject() ? m_pValue->ToObject() : nullptr;
    // No object, or an object that is not a Stream, hands GiveInterface a null.
    if (!out || !dynamic_cast<Stream*>(object))
        return GiveInterface<IStream>(out, nullptr);
    return GiveInterface<IStream>(out, CObjectInterface::Get(object));
}

size_t CArgumentInterface::GetCount()
{
    // Values that are neither arrays nor maps count 0.
    if (CArgumentArray* array = AsArray())
        return array->GetCount();
    CArgumentMap* map = AsMap();
    return map ? map->GetCount() : 0;
}

Result CArgumentInterface::GetAt(size_t index, IArgument** out)
{
    CArgumentArray* array = AsArray();
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    if (!array)
        return RESULT_NOT_SUPPORTED;
    if (index >= array->GetCount())
        return RESULT_OUT_OF_RANGE;
    *out = new CArgumentInterface(array->GetAt(index));
    return RESULT_OK;
}

Result CArgumentInterface::Clear()
{
    if (CArgumentArray* array = AsArray())
        array->Clear();
    else if (CArgumentMap* map = AsMap())
        map->Clear();
    else
        return RESULT_NOT_SUPPORTED;
    return RESULT_OK;
}

Result CArgumentInterface::Resize(size_t count)
{
    // Maps ignore Resize and report success.
    if (AsMap())
        return RESULT_OK; // a capacity hint the map does not need
    CArgumentArray* array = AsArray();
    if (!array)
        return RESULT_NOT_SUPPORTED;
    // Shrinking 5 elements to 2: all five move to kept, the first two get an extra reference and
    // rejoin the array, and kept's destruction then releases its five references, freeing the last
    // three.
    if (count < array->GetCount())
    {
        CArgumentArray kept;
        array->Move(&kept);
        for (size_t i = 0; i < count; ++i)
        {
            kept.GetAt(i)->AddRef();
            array->Append(kept.GetAt(i));
        }
    }
    // Growing pads with ARGUMENT_NIL, e.g. 2 to 4 appends two nulls.
    while (array->GetCount() < count)
        array->AddNull();
    return RESULT_OK;
}

Result CArgumentInterface::Insert(IArgument* value)
{
    CArgumentArray* array = AsArray();
    CArgument* element = Unwrap(value);
    // A null or foreign value reports RESULT_NULL_POINTER before the array kind is checked.
    if (!element)
        return RESULT_NULL_POINTER;
    if (!array)
        return RESULT_NOT_SUPPORTED;
    // The array stores a copy, so later changes to the module's value do not reach it, except for
    // kinds that CopyValue shares.
    array->Append(CopyValue(element));
    return RESULT_OK;
}

Result CArgumentInterface::Move(IArray* target)
{
    CArgumentArray* array = AsArray();
    CArgument* targetValue = Unwrap(target);
    if (!targetValue)
        return RESULT_NULL_POINTER;
    if (!array)
        return RESULT_NOT_SUPPORTED;
    // The cast holds because the IArray overload of Unwrap returns only arrays; moving an array
    // onto itself does nothing.
    if (targetValue != array)
        array->Move(static_cast<CArgumentArray*>(targetValue));
    return RESULT_OK;
}

Result CArgumentInterface::Remove(const char* key)
{
    CArgumentMap* map = AsMap();
    if (!key)
        return RESULT_NULL_POINTER;
    if (!map)
        return RESULT_NOT_SUPPORTED;
    return map->Remove(key) ? RESULT_OK : RESULT_NOT_FOUND;
}

Result CArgumentInterface::Get(const char* key, IArgument** out)
{
    CArgumentMap* map = AsMap();
    if (!key || !out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    if (!map)
        return RESULT_NOT_SUPPORTED;
    // The map's element is borrowed; the new wrapper below holds its own reference to it.
    CArgument* value = map->Get(key);
    if (!value)
        return RESULT_NOT_FOUND;
    *out = new CArgumentInterface(value);
    return RESULT_OK;
}

Result CArgumentInterface::Set(const char* key, IArgument* value)
{
    CArgumentMap* map = AsMap();
    CArgument* element = Unwrap(value);
    if (!key || !element)
        return RESULT_NULL_POINTER;
    if (!map)
        return RESULT_NOT_SUPPORTED;
    // As with Insert, the map keeps a copy made by CopyValue, not the module's value.
    map->Set(key, CopyValue(element));
    return RESULT_OK;
}

CArgument* NewUnsignedValue(uint64_t value)
{
    // 2147483647 stays an ARGUMENT_INTEGER; 2147483648 becomes an ARGUMENT_LONGINTEGER.
    if (value <= INT32_MAX)
        return new CArgumentInteger(static_cast<int32_t>(value));
    return new CArgumentLongInteger(static_cast<int64_t>(value)); // above INT64_MAX keeps its bits
}

// The caller must supply at least two floats; NewVector3DValue reads three.
CArgument* NewVector2DValue(const float* value)
{
    return new CArgumentVector2D(CVector2D(value[0], value[1]));
}

CArgument* NewVector3DValue(const float* value)
{
    return new CArgumentVector3D(CVector3D(value[0], value[1], value[2]));
}

CArgument* NewMatrixValue(const float* value)
{
    CMatrix4x4 matrix;
    memcpy(matrix.m, value, sizeof(matrix.m));
    return new CArgumentMatrix4x4(matrix);
}

CArgument* CopyValue(CArgument* value)
{
    // Either way the caller gets exactly one reference: the clone's own, or the one added to the
    // shared value.
    if (CArgument* copy = value->Clone())
        return copy;
    value->AddRef();
    return value;
}

} // namespace Tarnwell3D
