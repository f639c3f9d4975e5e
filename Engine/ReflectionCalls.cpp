// Constructing, cloning, moving and printing objects through their reflected classes, and the
// conversions between objects and values.
#include "Engine/ReflectionCalls.h"

namespace Tarnwell3D
{
namespace Reflection
{

// Runs one handler in a fresh frame; the frame's results are left for the caller.
static bool RunHandler(CNativeState& state, const ReflectedFunction& handler)
{
    // The last-error text is reset so that any text found after the call comes from this handler.
    g_szError[0] = '\0';
    bool result = handler.Call(&state);
    // Checks that success and a reported error agree: a failing handler must have set an error in
    // the state, and a succeeding one must not.
    GASSERT(result != state.HasError()); // a handler both succeeds and reports, or neither
    return result;
}

CBaseObject* Construct(tScriptingRoot scripting, ReflectedClass* reflectedClass, const CArgumentArray* arguments)
{
    if (!reflectedClass || reflectedClass->m_Constructor.IsEmpty())
    {
        SetError("Class is not constructable");
        return nullptr;
    }
    // No object is bound, so the constructor sees only the given arguments, which may be null.
    CNativeState state(scripting, nullptr, arguments);
    if (!RunHandler(state, reflectedClass->m_Constructor))
        return nullptr;
    // The checks are ordered so the message names the first problem: no return value, a
    // non-object, then a null object.
    CArgument* result = state.GetResults().GetReturnArgument();
    if (!result)
        SetError("Constructor didn't return anything");
    else if (!result->IsObject())
        SetError("Constructor didn't return object");
    else if (!result->ToObject())
        SetError("Constructor returned null");
    else
    {
        CBaseObject* object = result->ToObject();
        // AddRef gives the caller a reference of its own to release.
        object->AddRef();
        return object;
    }
    return nullptr;
}

// The class of an object, or null after the last-error text "Class not part of reflection".
static ReflectedClass* ClassOf(CBaseObject* object)
{
    ReflectedClass* reflectedClass = object ? object->GetReflectedClass() : nullptr;
    if (!reflectedClass)
        SetError("Class not part of reflection");
    return reflectedClass;
}

CBaseObject* Clone(tScriptingRoot scripting, CBaseObject* object)
{
    ReflectedClass* reflectedClass = ClassOf(object);
    if (!reflectedClass)
        return nullptr;
    if (reflectedClass->m_Clone.IsEmpty())
    {
        SetError("Class is not cloneable");
        return nullptr;
    }
    // The object is bound as `this` with no arguments, as the "t" mask set by RegisterClone
    // expects.
    CNativeState state(scripting, nullptr, nullptr, object);
    if (!RunHandler(state, reflectedClass->m_Clone))
        return nullptr;
    CArgument* result = state.GetResults().GetReturnArgument();
    // A missing result, a non-object and a null object all end in the same error.
    CBaseObject* copy = result && result->IsObject() ? result->ToObject() : nullptr;
    if (!copy)
    {
        SetError("Clone didn't return anything");
        return nullptr;
    }
    copy->AddRef();
    return copy;
}

bool Move(tScriptingRoot scripting, CBaseObject* target, CBaseObject* source)
{
    // The target's class chooses the move handler; the source's class is not checked here.
    ReflectedClass* reflectedClass = ClassOf(target);
    if (!reflectedClass)
        return false;
    // Self-moves are refused before the handler check, so a class that cannot be moved still
    // reports this message when target equals source.
    if (target == source)
    {
        SetError("Cannot move to same place");
        return false;
    }
    if (reflectedClass->m_Move.IsEmpty())
    {
        SetError("Class is not movable");
        return false;
    }
    // The source becomes the single argument after `this`, as the "tx" mask expects.
    CArgumentArray arguments(1);
    arguments.AddObject(source);
    CNativeState state(scripting, nullptr, &arguments, target);
    // Move returns only whether the handler succeeded; any results it leaves are discarded.
    return RunHandler(state, reflectedClass->m_Move);
}

bool ToString(tScriptingRoot scripting, CBaseObject* object, std::string& text)
{
    ReflectedClass* reflectedClass = ClassOf(object);
    if (!reflectedClass)
        return false;
    if (reflectedClass->m_ToString.IsEmpty())
    {
        SetError("Class doesn't implement ToString");
        return false;
    }
    CNativeState state(scripting, nullptr, nullptr, object);
    if (!RunHandler(state, reflectedClass->m_ToString))
        return false;
    CArgument* result = state.GetResults().GetReturnArgument();
    if (!result)
    {
        SetError("ToString didn't return anything");
        return false;
    }
    if (!result->IsString())
    {
        SetError("ToString didn't return a string");
        return false;
    }
    size_t length = 0;
    // The length comes from the argument, so embedded null bytes are kept. `text` is left
    // untouched on every failure path.
    const char* chars = result->ToString(&length);
    text.assign(chars, length);
    return true;
}

eValueClass ClassifyValue(CBaseObject* object, tScriptingRoot scripting)
{
    // Unlike ClassOf, a missing class sets no error text.
    ReflectedClass* reflectedClass = object ? object->GetReflectedClass() : nullptr;
    ReflectedNamespace* global = scripting.m_pGlobal;
    if (!reflectedClass || !global)
        return VALUECLASS_NONE;
    // dynamic_cast guards against a class registered under a value-class name by mistake.
    if (global->m_pMatrixClass && reflectedClass->IsA(global->m_pMatrixClass) &&
        dynamic_cast<CMatrix4x4Object*>(object))
        return VALUECLASS_MATRIX4X4;
    // An object that passes more than one test takes the first match, in the order matrix, 3D,
    // then 2D.
    if (global->m_pVector3DClass && reflectedClass->IsA(global->m_pVector3DClass) &&
        dynamic_cast<CVector3DObject*>(object))
        return VALUECLASS_VECTOR3D;
    if (global->m_pVector2DClass && reflectedClass->IsA(global->m_pVector2DClass) &&
        dynamic_cast<CVector2DObject*>(object))
        return VALUECLASS_VECTOR2D;
    return VALUECLASS_NONE;
}

CArgument* ToArgument(CBaseObject* object, tScriptingRoot scripting)
{
    switch (ClassifyValue(object, scripting))
    {
    case VALUECLASS_MATRIX4X4:
        // Value-class objects become plain value arguments holding a copy of m_Value.
        return new CArgumentMatrix4x4(static_cast<CMatrix4x4Object*>(object)->m_Value);
    case VALUECLASS_VECTOR3D:
        return new CArgumentVector3D(static_cast<CVector3DObject*>(object)->m_Value);
    case VALUECLASS_VECTOR2D:
        return new CArgumentVector2D(static_cast<CVector2DObject*>(object)->m_Value);
    default:
        // Other objects build their own argument; a null object yields a nil argument.
        return object ? object->CreateArgument() : new CArgument(ARGUMENT_NIL);
    }
}

// Constructs an instance of the value class and stores the value in it.
template <typename T>
static CBaseObject* ConstructValue(tScriptingRoot scripting, ReflectedClass* reflectedClass, const T& value)
{
    // Construct runs with no arguments. If the class slot is still null, it fails there with
    // "Class is not constructable".
    CBaseObject* object = Construct(scripting, reflectedClass);
    // The cast checks that the new object actually stores a T; if not, the reference taken by
    // Construct is released and null is returned.
    auto* holder = dynamic_cast<CValueObject<T>*>(object);
    if (!holder)
    {
        if (object)
        {
            SetError("Constructor didn't return object");
            object->Release();
        }
        return nullptr;
    }
    // The returned object carries the reference taken by Construct, which the caller must release.
    holder->m_Value = value;
    return holder;
}

CBaseObject* FromValue(const CArgument* value, tScriptingRoot scripting)
{
    ReflectedNamespace* global = scripting.m_pGlobal;
    if (!value || !global)
        return nullptr;
    switch (value->GetType())
    {
    case ARGUMENT_VECTOR2D:
        // Vector values go through the public helpers, which also check for a global namespace.
        return FromVector2D(static_cast<const CArgumentVector2D*>(value)->GetValue(), scripting);
    case ARGUMENT_VECTOR3D:
        return FromVector3D(static_cast<const CArgumentVector3D*>(value)->GetValue(), scripting);
    case ARGUMENT_MATRIX4X4:
        // A null matrix slot ends in Construct's "Class is not constructable" error.
        return ConstructValue(scripting, global->m_pMatrixClass,
                              static_cast<const CArgumentMatrix4x4*>(value)->GetValue());
    default:
        return nullptr;
    }
}

CBaseObject* FromVector2D(const CVector2D& value, tScriptingRoot scripting)
{
    // Returns null when the scripting root has no global namespace.
    return scripting.m_pGlobal ? ConstructValue(scripting, scripting.m_pGlobal->m_pVector2DClass, value) : nullptr;
}

CBaseObject* FromVector3D(const CVector3D& value, tScriptingRoot scripting)
{
    return scripting.m_pGlobal ? ConstructValue(scripting, scripting.m_pGlobal->m_pVector3DClass, value) : nullptr;
}

bool Call(tScriptingRoot scripting, CBaseObject* object, const ReflectedFunction* function,
          const CArgumentArray& arguments, CReturnValue* result)
{
    // A null function asserts and fails.
    if (!GASSERT(function))
        return false;
    CNativeState state(scripting, nullptr, &arguments, object);
    if (!RunHandler(state, *function))
        return false;
    // Results are moved out only after success; with a null `result` they are discarded.
    if (result)
        state.GetResults().Move(result);
    return true;
}

bool GetProperty(tScriptingRoot scripting, CBaseObject* object, const ReflectedProperty* property, CReturnValue* result)
{
    if (!GASSERT(property))
        return false;
    CNativeState state(scripting, nullptr, nullptr, object);
    // Accessors are called directly rather than through RunHandler, so the error is reset here but
    // success and error are not cross-checked. The getter gets zero arguments.
    g_szError[0] = '\0';
    bool ok = property->m_Getter.Call(&state, 0, property->m_pUser);
    if (ok && result)
        state.GetResults().Move(result);
    return ok;
}

bool SetProperty(tScriptingRoot scripting, CBaseObject* object, const ReflectedProperty* property,
                 const CArgument* value)
{
    if (!GASSERT(property))
        return false;
    CArgumentArray arguments(1);
    // The value becomes the setter's single argument; any results the setter leaves are discarded.
    arguments.Add(value);
    CNativeState state(scripting, nullptr, &arguments, object);
    g_szError[0] = '\0';
    return property->m_Setter.Call(&state, 1, property->m_pUser);
}

} // namespace Reflection
} // namespace Tarnwell3D
