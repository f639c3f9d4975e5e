// The one conversion of a value into a script engine's value. Which kinds exist, how a vector or
// matrix becomes an instance of its value class and how a native call's first result is found
// are decided here once; each binding supplies a visitor with its engine's push operation per
// kind (a static table of callbacks, so the compiler inlines them):
//
//   bool Nil();                     bool Undefined();           bool Boolean(bool);
//   bool Integer(int64_t);          bool Number(double);        bool String(const char*, size_t);
//   bool Bytes(const std::vector<uint8_t>&);
//   bool Object(CBaseObject*);      // a native object or element, null for a null reference
//   bool ValueObject(CBaseObject*); // a new "Vec2", "Vec3" or "Matrix4x4" instance, null when
//                                   // the class is missing or refused (last-error text set)
//   bool Array(const CArgumentArray&);  bool Map(const CArgumentMap&);
//   bool Function(CFunction*);      // null for a function value without function
//   bool EngineValue(const CArgument&); // ARGUMENT_LUAREF, ARGUMENT_JSVALUE or ARGUMENT_SQREF
//
// Each pushes exactly one value and returns true, or pushes nothing and returns false after
// setting the last-error text. Main thread only.
#pragma once

#include "Engine/ArgumentMap.h"
#include "Engine/Native.h"
#include "Engine/ReflectionCalls.h"

namespace Tarnwell3D
{

// Hands a new value-class instance (or null) to the visitor and drops the creation reference:
// the engine's wrapper holds its own.
template <typename TVisitor> bool VisitValueObject(CBaseObject* created, TVisitor& visitor)
{
    bool pushed = visitor.ValueObject(created);
    if (created)
        created->Release();
    return pushed;
}

// A null `value` is nil.
template <typename TVisitor> bool VisitArgument(const CArgument* value, CScripting* scripting, TVisitor& visitor)
{
    switch (value ? value->GetType() : static_cast<uint8_t>(ARGUMENT_NIL))
    {
    case ARGUMENT_NIL:
        return visitor.Nil();
    case ARGUMENT_BOOLEAN:
        return visitor.Boolean(value->ToBoolean());
    case ARGUMENT_STRING:
    {
        const std::string& text = static_cast<const CArgumentString*>(value)->GetString();
        return visitor.String(text.data(), text.size());
    }
    case ARGUMENT_BYTES:
        return visitor.Bytes(static_cast<const CArgumentBytes*>(value)->GetBytes());
    case ARGUMENT_INTEGER:
        return visitor.Integer(static_cast<const CArgumentInteger*>(value)->GetValue());
    case ARGUMENT_LONGINTEGER:
        return visitor.Integer(static_cast<const CArgumentLongInteger*>(value)->GetValue());
    case ARGUMENT_FLOAT:
        return visitor.Number(static_cast<const CArgumentFloat*>(value)->GetValue());
    case ARGUMENT_DOUBLE:
        return visitor.Number(static_cast<const CArgumentDouble*>(value)->GetValue());
    case ARGUMENT_OBJECT:
    case ARGUMENT_NETOBJECT:
        return visitor.Object(value->ToObject());
    case ARGUMENT_VECTOR2D:
    case ARGUMENT_VECTOR3D:
    case ARGUMENT_MATRIX4X4:
        return VisitValueObject(Reflection::FromValue(value, scripting), visitor);
    case ARGUMENT_ARRAY:
        return visitor.Array(*static_cast<const CArgumentArray*>(value));
    case ARGUMENT_MAP:
        return visitor.Map(*static_cast<const CArgumentMap*>(value));
    case ARGUMENT_FUNCTION:
        return visitor.Function(value->ToFunction());
    case ARGUMENT_LUAREF:
    case ARGUMENT_JSVALUE:
    case ARGUMENT_SQREF:
        return visitor.EngineValue(*value);
    default:
        return visitor.Undefined();
    }
}

// The same for a by-value result of a fast frame.
template <typename TVisitor> bool VisitNativeValue(const tNativeValue& value, CScripting* scripting, TVisitor& visitor)
{
    switch (value.m_Type)
    {
    case ARGUMENT_NIL:
        return visitor.Nil();
    case ARGUMENT_BOOLEAN:
        return visitor.Boolean(value.m_bBoolean);
    case ARGUMENT_STRING:
        return visitor.String(value.m_String.m_pText, value.m_String.m_Length);
    case ARGUMENT_INTEGER:
        return visitor.Integer(value.m_Integer);
    case ARGUMENT_LONGINTEGER:
        return visitor.Integer(value.m_LongInteger);
    case ARGUMENT_FLOAT:
        return visitor.Number(value.m_Float);
    case ARGUMENT_DOUBLE:
        return visitor.Number(value.m_Double);
    case ARGUMENT_OBJECT:
        return visitor.Object(value.m_pObject);
    case ARGUMENT_VECTOR2D:
        return VisitValueObject(Reflection::FromVector2D(value.m_Vector2D, scripting), visitor);
    case ARGUMENT_VECTOR3D:
        return VisitValueObject(Reflection::FromVector3D(value.m_Vector3D, scripting), visitor);
    default:
        return visitor.Undefined();
    }
}

// What a finished native call hands back to the script.
enum eNativeResult
{
    NATIVERESULT_NONE,   // no result, or a null first result: the language's empty result
    NATIVERESULT_PUSHED, // the first result was pushed
    NATIVERESULT_FAILED, // it could not be converted; the last-error text says why
};

// Pushes the first result of a successful call, from its by-value slot or its results list.
template <typename TVisitor> eNativeResult VisitFirstResult(CNativeState& state, TVisitor& visitor)
{
    const tNativeValue* fast = state.GetFastResult();
    if (fast)
        return VisitNativeValue(*fast, state.GetScripting(), visitor) ? NATIVERESULT_PUSHED : NATIVERESULT_FAILED;
    const CArgument* returned = state.GetFirstListedResult(); // a call without result allocates nothing
    if (!returned)
        return NATIVERESULT_NONE;
    return VisitArgument(returned, state.GetScripting(), visitor) ? NATIVERESULT_PUSHED : NATIVERESULT_FAILED;
}

} // namespace Tarnwell3D
