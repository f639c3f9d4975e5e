// Calls into the reflection tree made from native code: constructing, cloning, moving and
// printing objects through their class's handlers, and turning an object into a value. Every
// failure leaves its text in the last-error text and gives null or false. Main thread only.
#pragma once

#include "Engine/Reflection.h"
#include "Engine/ScriptingRoot.h"

namespace Tarnwell3D
{

// A native object that carries a plain value: the instances of "Vec2", "Vec3" and "Matrix4x4",
// which cross every script boundary by value.
template <typename T> class CValueObject : public CBaseObject
{
public:
    explicit CValueObject(const T& value = T()) : m_Value(value) {}
    T m_Value;
};
using CVector2DObject = CValueObject<CVector2D>;
using CVector3DObject = CValueObject<CVector3D>;
using CMatrix4x4Object = CValueObject<CMatrix4x4>;

namespace Reflection
{

// Runs the class's constructor without `this`; the result is a non-null object with one new
// reference for the caller. Errors: "Class is not constructable", "Constructor didn't return
// anything", "Constructor didn't return object", "Constructor returned null".
CBaseObject* Construct(tScriptingRoot scripting, ReflectedClass* reflectedClass,
                       const CArgumentArray* arguments = nullptr);
// A new object (one reference for the caller) made by the class's clone handler, or null.
CBaseObject* Clone(tScriptingRoot scripting, CBaseObject* object);
// Moves the state of `source` into `target` through the target class's move handler.
bool Move(tScriptingRoot scripting, CBaseObject* target, CBaseObject* source);
// The text made by the class's to-string handler, or false.
bool ToString(tScriptingRoot scripting, CBaseObject* object, std::string& text);
// Which value class an object is an instance of, checked in the order matrix, three-component
// vector, two-component vector; VALUECLASS_NONE for every other object and for null.
enum eValueClass
{
    VALUECLASS_NONE,
    VALUECLASS_MATRIX4X4,
    VALUECLASS_VECTOR3D,
    VALUECLASS_VECTOR2D,
};
eValueClass ClassifyValue(CBaseObject* object, tScriptingRoot scripting);
// The object as a value (one reference for the caller): a matrix, three- or two-component
// vector for instances of those classes (checked in that order), else its own CreateArgument().
CArgument* ToArgument(CBaseObject* object, tScriptingRoot scripting);
// A new instance of the value class for a vector or matrix value (one reference for the caller),
// or null after setting the last-error text when the class is missing or refuses.
CBaseObject* FromValue(const CArgument* value, tScriptingRoot scripting);
CBaseObject* FromVector2D(const CVector2D& value, tScriptingRoot scripting);
CBaseObject* FromVector3D(const CVector3D& value, tScriptingRoot scripting);

// Native calls on an object: a method, or a property's getter (whose value is appended to
// `result`) or setter. They fail with the function's own error text.
bool Call(tScriptingRoot scripting, CBaseObject* object, const ReflectedFunction* function,
          const CArgumentArray& arguments, CReturnValue* result);
bool GetProperty(tScriptingRoot scripting, CBaseObject* object, const ReflectedProperty* property,
                 CReturnValue* result);
bool SetProperty(tScriptingRoot scripting, CBaseObject* object, const ReflectedProperty* property,
                 const CArgument* value);

} // namespace Reflection
} // namespace Tarnwell3D
