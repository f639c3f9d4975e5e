// Reading a native object into a by-value argument, and boxing a by-value argument when a native
// asks for the CArgument itself.
#include "Engine/NativeValue.h"

#include "Engine/ReflectionCalls.h"

namespace Tarnwell3D
{

// Reads an object the way Reflection::ClassifyValue classifies it. A vector object is copied into
// the union by value. A null object becomes ARGUMENT_NIL. Any other object is stored as a bare
// pointer, with no reference taken.
bool tNativeValue::SetObject(CBaseObject* object, tScriptingRoot scripting)
{
    if (!object)
    {
        m_Type = ARGUMENT_NIL;
        return true;
    }
    switch (Reflection::ClassifyValue(object, scripting))
    {
    case Reflection::VALUECLASS_MATRIX4X4:
        // A matrix does not fit in a tNativeValue, so false sends the caller to the boxed path and
        // m_Type is left unchanged.
        return false;
    case Reflection::VALUECLASS_VECTOR3D:
        m_Type = ARGUMENT_VECTOR3D;
        m_Vector3D = static_cast<CVector3DObject*>(object)->m_Value;
        return true;
    case Reflection::VALUECLASS_VECTOR2D:
        m_Type = ARGUMENT_VECTOR2D;
        m_Vector2D = static_cast<CVector2DObject*>(object)->m_Value;
        return true;
    default:
        m_Type = ARGUMENT_OBJECT;
        m_pObject = object;
        return true;
    }
}

CArgument* tNativeValue::Box() const
{
    switch (m_Type)
    {
    case ARGUMENT_BOOLEAN:
        return new CArgumentBoolean(m_bBoolean);
    case ARGUMENT_INTEGER:
        return new CArgumentInteger(m_Integer);
    case ARGUMENT_LONGINTEGER:
        return new CArgumentLongInteger(m_LongInteger);
    case ARGUMENT_FLOAT:
        return new CArgumentFloat(m_Float);
    case ARGUMENT_DOUBLE:
        return new CArgumentDouble(m_Double);
    case ARGUMENT_STRING:
        // The length is passed along because the text may hold zero bytes before m_Length.
        return new CArgumentString(m_String.m_pText, m_String.m_Length);
    case ARGUMENT_OBJECT:
        return m_pObject->CreateArgument(); // an element boxes as a networked object
    case ARGUMENT_VECTOR2D:
        return new CArgumentVector2D(m_Vector2D);
    case ARGUMENT_VECTOR3D:
        return new CArgumentVector3D(m_Vector3D);
    // Null, undefined and any other kind box as a plain CArgument of that type, which carries no
    // payload.
    default:
        return new CArgument(m_Type);
    }
}

} // namespace Tarnwell3D
