// The reflection tree in Squirrel: native classes with type tags, instances of native objects,
// native calls through the frame of CNativeState, and namespace tables with their properties.
#include "SquirrelScripting/SqScripting.h"

#include <string>

#include "Engine/ReflectionCalls.h"
#include "SquirrelScripting/SqEnvironment.h"
#include "SquirrelScripting/SqInstances.h"
#include "Scripting/NativeCall.h"

namespace Tarnwell3D
{

namespace
{

// Every native closure carries its tSqNativeBinding as one free variable after its arguments:
// each free variable is copied onto the stack on every call.
constexpr SQInteger kClosureFreeVariables = 1;

// The property of that name on the class or an ancestor, or null (without an error text).
const ReflectedProperty* FindClassProperty(const ReflectedClass* reflectedClass, const char* name)
{
    // The walk starts at the class itself, so a property of a subclass hides an ancestor's
    // property of the same name.
    for (; reflectedClass; reflectedClass = reflectedClass->GetParent())
        if (const ReflectedProperty* property = reflectedClass->FindOwnProperty(name))
            return property;
    return nullptr;
}

SQInteger Throw(HSQUIRRELVM vm, const std::string& message)
{
    return sq_throwerror(vm, message.c_str());
}

// Reads a simple value (null, bool, number, string, an instance of an object or vector) for a
// fast native frame; false for anything else. One look at the stack slot gives the kind and, for
// numbers and booleans, the value.
inline bool ReadFastArgument(CSqScripting* binding, HSQUIRRELVM vm, SQInteger index, tNativeValue& value)
{
    HSQOBJECT object;
    // This fails for an index outside the stack, and the caller then takes the boxed path.
    if (SQ_FAILED(sq_getstackobj(vm, index, &object)))
        return false;
    switch (object._type)
    {
    case OT_NULL:
        value.SetNull();
        return true;
    case OT_BOOL:
        // Squirrel keeps booleans in the integer member of the value union.
        value.Set(object._unVal.nInteger != 0);
        return true;
    case OT_INTEGER:
        value.SetScriptInteger(object._unVal.nInteger);
        return true;
    case OT_FLOAT:
        value.Set(object._unVal.fFloat);
        return true;
    case OT_STRING:
    {
        const SQChar* text = nullptr;
        SQInteger length = 0;
        // The length is passed so that strings containing zero bytes arrive whole.
        sq_getstringandsize(vm, index, &text, &length);
        value.SetString(text, static_cast<size_t>(length));
        return true;
    }
    case OT_INSTANCE:
        // Only instances of classes tagged by this binding qualify. An instance of a script class,
        // or a false from SetObject, sends the call to the boxed path.
        return binding->IsWrapper(vm, index) && value.SetObject(binding->ToObject(vm, index), binding->GetScripting());
    default:
        return false; // arrays, tables, closures, blobs: boxed
    }
}

// How the shared native call reads Squirrel arguments and hands the result back: pushed, or for
// a constructor tied to the instance at index 1.
class CSqNativeAdapter
{
public:
    // first and last bound the arguments on the stack; mode decides how Push returns the result.
    CSqNativeAdapter(CSqScripting* binding, HSQUIRRELVM vm, SQInteger first, SQInteger last, eSqCallMode mode)
        : m_pBinding(binding), m_VM(vm), m_First(first), m_Last(last), m_Mode(mode)
    {
    }

    bool ReadFast(size_t index, tNativeValue& value)
    {
        return ReadFastArgument(m_pBinding, m_VM, m_First + static_cast<SQInteger>(index), value);
    }
    bool ReadBoxed(CArgumentArray& arguments) { return m_pBinding->ReadArguments(m_VM, m_First, m_Last, arguments); }
    // Ordinary calls push their result through the binding. A constructor pushes nothing: it ties
    // the returned object to the instance the VM created at index 1, and that instance becomes the
    // value of the construction.
    eNativeResult Push(CNativeState& nativeState)
    {
        if (m_Mode != SQCALL_CONSTRUCTOR)
            return m_pBinding->PushResult(nativeState, m_VM);
        const tNativeValue* fast = nativeState.GetFastResult();
        const CArgument* returned = nativeState.GetFirstListedResult();
        // The object comes either from the fast result, where only an object-typed value counts,
        // or from the first listed boxed result. A fast result of any other type yields null and
        // the error below.
        CBaseObject* object = fast ? (fast->m_Type == ARGUMENT_OBJECT ? fast->m_pObject : nullptr)
                                   : (returned ? returned->ToObject() : nullptr);
        if (!object)
            SetError("Class not part of reflection");
        else if (!m_pBinding->AttachObject(object, m_VM, 1))
            SetError("the object is not a class instance");
        else
            return NATIVERESULT_NONE;
        return NATIVERESULT_FAILED;
    }

private:
    CSqScripting* m_pBinding;
    HSQUIRRELVM m_VM;
    SQInteger m_First;
    SQInteger m_Last;
    eSqCallMode m_Mode;
};

// Calls a native function with the Squirrel arguments from `first` to `last` and `self` as
// `this`. For a constructor the result is tied to the instance at index 1.
SQInteger CallNative(HSQUIRRELVM vm, const ScriptFunction* function, void* user, CBaseObject* self, SQInteger first,
                     SQInteger last, eSqCallMode mode)
{
    CSqScripting* binding = CSqScripting::FromVM(vm);
    tNativeCall call(function, user, self, binding->GetScripting(), binding->GetRunningEnvironment(),
                     static_cast<size_t>(last >= first ? last - first + 1 : 0));
    CSqNativeAdapter adapter(binding, vm, first, last, mode);
    // PUSHED returns one value and NONE returns none, so the script sees null. Any other outcome
    // raises the text in g_szError.
    switch (CallNativeFunction(call, binding->GetFrames(), adapter))
    {
    case NATIVERESULT_PUSHED:
        return 1;
    case NATIVERESULT_NONE:
        return 0;
    default:
        return Throw(vm, g_szError);
    }
}

// The native call entry of every published function, method and constructor.
SQInteger SquirrelFunctionGeneric(HSQUIRRELVM vm)
{
    // The free variable sits above the arguments. For obj.f(a, b) the stack holds this at 1, a at
    // 2, b at 3 and the binding at 4, so argumentsTop is 3.
    SQInteger argumentsTop = sq_gettop(vm) - kClosureFreeVariables;
    SQUserPointer pointer = nullptr;
    sq_getuserpointer(vm, argumentsTop + 1, &pointer);
    const auto* binding = static_cast<const tSqNativeBinding*>(pointer);
    // Only methods get a native `this`. Constructors receive null here and reach their instance at
    // index 1 in Push.
    CBaseObject* self = binding->m_Mode == SQCALL_THIS ? CSqScripting::FromVM(vm)->ToObject(vm, 1) : nullptr;
    return CallNative(vm, binding->m_pFunction, binding->m_pUser, self, 2, argumentsTop, binding->m_Mode);
}

// Metamethods of native classes; each has the reflected class as its free variable.
ReflectedClass* ClassOfClosure(HSQUIRRELVM vm)
{
    SQUserPointer reflectedClass = nullptr;
    // The free variable is pushed after the metamethod's arguments, so it is always the top slot.
    sq_getuserpointer(vm, sq_gettop(vm), &reflectedClass);
    return static_cast<ReflectedClass*>(reflectedClass);
}

SQInteger GetInstanceMember(HSQUIRRELVM vm)
{
    const SQChar* name = nullptr;
    if (sq_gettype(vm, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, 2, &name)))
        if (const ReflectedProperty* property = FindClassProperty(ClassOfClosure(vm), name))
            return CallNative(vm, &property->m_Getter, property->m_pUser, CSqScripting::FromVM(vm)->ToObject(vm, 1), 2,
                              1, SQCALL_THIS);
    sq_pushnull(vm);
    return sq_throwobject(vm); // not found: the VM reports the missing index
}

SQInteger SetInstanceMember(HSQUIRRELVM vm)
{
    const SQChar* name = nullptr;
    if (sq_gettype(vm, 2) != OT_STRING || SQ_FAILED(sq_getstring(vm, 2, &name)))
        return sq_throwerror(vm, "property names are strings");
    const ReflectedProperty* property = FindClassProperty(ClassOfClosure(vm), name);
    if (!property)
        return Throw(vm, std::string("property '") + name + "' not found");
    if (property->IsReadOnly())
        return Throw(vm, std::string("property '") + name + "' readonly");
    // The setter receives only the value at 3; index 2 holds the property name.
    return CallNative(vm, &property->m_Setter, property->m_pUser, CSqScripting::FromVM(vm)->ToObject(vm, 1), 3, 3,
                      SQCALL_THIS);
}

SQInteger TypeOfInstance(HSQUIRRELVM vm)
{
    // typeof on such an instance gives the reflected class's name.
    sq_pushstring(vm, ClassOfClosure(vm)->GetName(), -1);
    return 1;
}

// `clone instance`: index 1 is the new instance (with the original's user pointer copied),
// index 2 the original. The copy never shares the original's link.
SQInteger CloneInstance(HSQUIRRELVM vm)
{
    CSqScripting* binding = CSqScripting::FromVM(vm);
    CBaseObject* original = binding->ToObject(vm, 2);
    // Both are cleared before any early return. If the clone fails, the new instance neither uses
    // nor releases the original's link.
    sq_setinstanceup(vm, 1, nullptr);
    sq_setreleasehook(vm, 1, nullptr);
    if (!original)
        return sq_throwerror(vm, "cannot clone an instance without its object");
    CBaseObject* copy = Reflection::Clone(binding->GetScripting(), original);
    if (!copy)
        return Throw(vm, g_szError[0] ? g_szError : "the class cannot be cloned");
    bool attached = binding->AttachObject(copy, vm, 1);
    // The reference returned by Clone is released whether or not the attach succeeded, so a failed
    // attach does not keep the copy alive here.
    copy->Release();
    return attached ? 0 : sq_throwerror(vm, "the object is not a class instance");
}

SQInteger RefuseInheritance(HSQUIRRELVM vm)
{
    // Installed as _inherited, so a script class deriving from a native class fails when it is
    // declared.
    return sq_throwerror(vm, "this class cannot be inherited");
}

SQInteger RefuseConstruction(HSQUIRRELVM vm)
{
    // Used as the constructor when the reflected class has none, so calling the class from a
    // script raises this error.
    return sq_throwerror(vm, "Class is not constructable");
}

// _get and _set of a namespace table's delegate: its properties. Free variable: the namespace.
ReflectedNamespace* NamespaceOfClosure(HSQUIRRELVM vm)
{
    SQUserPointer reflectedNamespace = nullptr;
    sq_getuserpointer(vm, sq_gettop(vm), &reflectedNamespace);
    return static_cast<ReflectedNamespace*>(reflectedNamespace);
}

SQInteger GetNamespaceMember(HSQUIRRELVM vm)
{
    const SQChar* name = nullptr;
    if (sq_gettype(vm, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, 2, &name)))
        if (const ReflectedProperty* property = NamespaceOfClosure(vm)->FindOwnProperty(name))
            return CallNative(vm, &property->m_Getter, property->m_pUser, nullptr, 2, 1, SQCALL_PLAIN);
    sq_pushnull(vm);
    return sq_throwobject(vm);
}

SQInteger SetNamespaceMember(HSQUIRRELVM vm)
{
    const SQChar* name = nullptr;
    if (sq_gettype(vm, 2) != OT_STRING || SQ_FAILED(sq_getstring(vm, 2, &name)))
        return sq_throwerror(vm, "property names are strings");
    const ReflectedProperty* property = NamespaceOfClosure(vm)->FindOwnProperty(name);
    if (!property)
        return Throw(vm, std::string("the index '") + name + "' does not exist");
    if (property->IsReadOnly())
        return Throw(vm, std::string("property '") + name + "' readonly");
    return CallNative(vm, &property->m_Setter, property->m_pUser, nullptr, 3, 3, SQCALL_PLAIN);
}

// Adds `name`, a native closure with `user` as its one free variable, to the class or table on top.
void AddMetamethod(HSQUIRRELVM vm, const char* name, SQFUNCTION function, void* user)
{
    sq_pushstring(vm, name, -1);
    sq_pushuserpointer(vm, user);
    // The user pointer becomes the closure's single free variable, which the metamethods read from
    // the top slot. sq_newslot then pops the name and the closure.
    sq_newclosure(vm, function, 1);
    sq_setnativeclosurename(vm, -1, name);
    sq_newslot(vm, -3, SQFalse);
}

} // namespace

void CSqScripting::RegisterFunction(HSQUIRRELVM vm, const ScriptFunction* function, void* user, eSqCallMode mode)
{
    // The binding lives on the heap, so the raw pointer kept in each closure stays valid while the
    // map lives. Later registrations reuse the first user and mode.
    std::unique_ptr<tSqNativeBinding>& binding = m_NativeBindings[function]; // one per entry, however many
    if (!binding)                                                            // environments publish it
        binding = std::make_unique<tSqNativeBinding>(tSqNativeBinding{function, user, mode});
    // The closure is left on the stack for the caller to store under a name.
    sq_pushuserpointer(vm, binding.get());
    sq_newclosure(vm, SquirrelFunctionGeneric, kClosureFreeVariables);
    sq_setnativeclosurename(vm, -1, function->GetName());
}

tSquirrelType* CSqScripting::DefineClass(ReflectedClass* reflectedClass)
{
    // Each reflected class maps to one Squirrel class. Ancestors are defined first by the
    // recursion on the parent, so the base class already exists.
    auto found = m_Types.find(reflectedClass);
    if (found != m_Types.end())
        return found->second.get();
    tSquirrelType* parent = reflectedClass->GetParent() ? DefineClass(reflectedClass->GetParent()) : nullptr;
    HSQUIRRELVM vm = m_VM;
    // The saved top lets sq_settop remove the new class, and the parent pushed for it, once the
    // class is built.
    SQInteger top = sq_gettop(vm);
    if (parent)
        sq_pushobject(vm, parent->m_Class);
    // With SQTrue, the base class on the stack is consumed by sq_newclass.
    sq_newclass(vm, parent ? SQTrue : SQFalse);
    auto type = std::make_unique<tSquirrelType>();
    type->m_pClass = reflectedClass;
    // The address of the tSquirrelType doubles as the type tag. IsWrapper recognises instances by
    // finding it in m_TypeTags.
    sq_settypetag(vm, -1, type.get());

    sq_pushstring(vm, "constructor", -1);
    if (reflectedClass->m_Constructor.IsEmpty())
        sq_newclosure(vm, RefuseConstruction, 0);
    else
        RegisterFunction(vm, &reflectedClass->m_Constructor.m_Function, reflectedClass->m_Constructor.m_pUser,
                         SQCALL_CONSTRUCTOR);
    sq_newslot(vm, -3, SQFalse);
    AddMetamethod(vm, "_get", GetInstanceMember, reflectedClass);
    AddMetamethod(vm, "_set", SetInstanceMember, reflectedClass);
    AddMetamethod(vm, "_typeof", TypeOfInstance, reflectedClass);
    AddMetamethod(vm, "_cloned", CloneInstance, reflectedClass);
    AddMetamethod(vm, "_inherited", RefuseInheritance, reflectedClass);
    if (!reflectedClass->m_ToString.IsEmpty())
    {
        sq_pushstring(vm, "_tostring", -1);
        RegisterFunction(vm, &reflectedClass->m_ToString.m_Function, reflectedClass->m_ToString.m_pUser, SQCALL_THIS);
        sq_newslot(vm, -3, SQFalse);
    }
    for (const std::unique_ptr<ReflectedFunction>& method : reflectedClass->GetFunctions())
    {
        sq_pushstring(vm, method->GetName(), -1);
        RegisterFunction(vm, &method->m_Function, method->m_pUser, SQCALL_THIS);
        sq_newslot(vm, -3, SQFalse);
    }
    for (const auto& alias : reflectedClass->GetFunctionAliases())
    {
        sq_pushstring(vm, alias.first.c_str(), static_cast<SQInteger>(alias.first.size()));
        RegisterFunction(vm, &alias.second->m_Function, alias.second->m_pUser, SQCALL_THIS);
        sq_newslot(vm, -3, SQFalse);
    }
    // The added reference keeps the class alive after the stack is reset below.
    sq_getstackobj(vm, -1, &type->m_Class);
    sq_addref(vm, &type->m_Class);
    sq_settop(vm, top);
    m_TypeTags.insert(type.get());
    // Moving the unique_ptr into the map does not move the heap object, so the tag stored at 718
    // stays valid.
    return (m_Types[reflectedClass] = std::move(type)).get();
}

void CSqScripting::PushClass(ReflectedClass* reflectedClass, HSQUIRRELVM vm)
{
    sq_pushobject(vm, DefineClass(reflectedClass)->m_Class);
}

bool CSqScripting::IsWrapper(HSQUIRRELVM vm, SQInteger index) const
{
    if (sq_gettype(vm, index) != OT_INSTANCE)
        return false;
    SQUserPointer tag = nullptr;
    // sq_getclass pushes the class; it is popped after the tag is read so the stack stays
    // balanced.
    sq_getclass(vm, index);
    sq_gettypetag(vm, -1, &tag);
    sq_pop(vm, 1);
    return m_TypeTags.count(tag) != 0; // not a script's own class, whatever it claims to be
}

CBaseObject* CSqScripting::ToObject(HSQUIRRELVM vm, SQInteger index) const
{
    if (!IsWrapper(vm, index))
        return nullptr;
    SQUserPointer link = nullptr;
    sq_getinstanceup(vm, index, &link, nullptr, SQFalse);
    // An instance that was never tied to an object has no link and yields null.
    return link ? static_cast<tSqInstanceLink*>(link)->m_Link.Get() : nullptr;
}

bool CSqScripting::AttachObject(CBaseObject* object, HSQUIRRELVM vm, SQInteger index)
{
    if (sq_gettype(vm, index) != OT_INSTANCE)
        return false;
    SQUserPointer link = nullptr;
    sq_getinstanceup(vm, index, &link, nullptr, SQFalse);
    // Refusing a second attach keeps every instance tied to at most one object.
    if (link)
        return false; // already tied to an object
    LinkInstance(this, vm, index, object);
    return true;
}

void CSqScripting::PushReferenceable(CBaseObject* object, HSQUIRRELVM vm)
{
    ReflectedClass* reflectedClass = object ? object->GetReflectedClass() : nullptr;
    // Objects without reflection, or being obliterated, reach scripts as null.
    if (!reflectedClass || object->IsObliterating())
    {
        sq_pushnull(vm);
        return;
    }
    auto* record = static_cast<CSqScriptReference*>(object->GetSqScriptReference());
    // The recorded instance is reused only while it is still linked and belongs to this binding.
    // An object already shown to a script thus comes back as the same instance.
    if (record && record->m_pLink && record->m_pVM == this)
    {
        sq_pushobject(vm, record->m_Instance);
        return;
    }
    PushClass(reflectedClass, vm);
    // sq_createinstance does not run the constructor. On failure the class is popped and null
    // pushed, so the caller always receives exactly one value.
    if (SQ_FAILED(sq_createinstance(vm, -1)))
    {
        sq_pop(vm, 1);
        sq_pushnull(vm);
        return;
    }
    // The class under the new instance is removed, leaving only the instance.
    sq_remove(vm, -2);
    LinkInstance(this, vm, -1, object);
}

void CSqScripting::RegisterFunctions(HSQUIRRELVM vm, ReflectedNamespace* reflectedNamespace)
{
    for (const std::unique_ptr<ReflectedFunction>& function : reflectedNamespace->GetFunctions())
    {
        sq_pushstring(vm, function->GetName(), -1);
        RegisterFunction(vm, &function->m_Function, function->m_pUser, SQCALL_PLAIN);
        sq_newslot(vm, -3, SQFalse);
    }
    for (const auto& alias : reflectedNamespace->GetFunctionAliases())
    {
        sq_pushstring(vm, alias.first.c_str(), static_cast<SQInteger>(alias.first.size()));
        RegisterFunction(vm, &alias.second->m_Function, alias.second->m_pUser, SQCALL_PLAIN);
        sq_newslot(vm, -3, SQFalse);
    }
    for (const std::unique_ptr<ReflectedClass>& reflectedClass : reflectedNamespace->GetClasses())
    {
        sq_pushstring(vm, reflectedClass->GetName(), -1);
        PushClass(reflectedClass.get(), vm);
        sq_newslot(vm, -3, SQFalse);
    }
    for (const std::unique_ptr<ReflectedNamespace>& child : reflectedNamespace->GetNamespaces())
    {
        sq_pushstring(vm, child->GetName(), -1);
        sq_newtable(vm);
        // The child table is on top, so the recursion fills it.
        RegisterFunctions(vm, child.get());
        if (child->GetAlias()[0])
        {
            sq_pushstring(vm, child->GetAlias(), -1);
            // The stack is parent, name, child, alias, copy of child, so -5 is the parent table.
            // The alias then refers to the same table, and after the pop -3 at 815 is the parent
            // again.
            sq_push(vm, -2);
            sq_newslot(vm, -5, SQFalse);
        }
        sq_newslot(vm, -3, SQFalse);
    }
    // A delegate is created only when properties exist. Its _get and _set route keys missing from
    // the namespace table to the property getters and setters. sq_setdelegate pops the delegate.
    if (!reflectedNamespace->GetProperties().empty())
    {
        sq_newtable(vm);
        AddMetamethod(vm, "_get", GetNamespaceMember, reflectedNamespace);
        AddMetamethod(vm, "_set", SetNamespaceMember, reflectedNamespace);
        sq_setdelegate(vm, -2);
    }
}

} // namespace Tarnwell3D
