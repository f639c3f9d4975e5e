// The reflection tree in JavaScript: a class per reflected class (constructor and prototype, all
// built once in the template realm and shared by every environment), wrappers of native objects,
// native calls through the frame of CNativeState, and namespace objects.
#include <optional>
#include <js/BigInt.h>
#include <js/CallAndConstruct.h>
#include <js/CharacterEncoding.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <jsfriendapi.h>

#include <string>

#include "Engine/ReflectionCalls.h"
#include "JSScripting/JSEnvironment.h"
#include "Scripting/NativeCall.h"

namespace Tarnwell3D
{

namespace
{

// Each wrapper holds its CJSWrapperData pointer in this slot. Prototypes share the wrapper JSClass
// but leave the slot unset, which is how AddPropertyToWrapper and ToObject tell them apart.
constexpr uint32_t kWrapperSlot = 0;
// The interface every native class implements; a receiver that is not one of its wrappers is
// refused by name.
constexpr const char* kRootInterface = "Referenceable";

// The name of an engine function (or "anonymous").
std::string FunctionName(JSContext* cx, JSObject* callee)
{
    // A callee that is not a function, an unnamed function or a failed UTF-8 encoding all yield
    // "anonymous", so error messages always have a name.
    JSFunction* function = JS_GetObjectFunction(callee);
    JSString* id = function ? JS_GetFunctionId(function) : nullptr;
    if (!id)
        return "anonymous";
    JS::RootedString name(cx, id);
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, name);
    return chars ? chars.get() : "anonymous";
}

std::string IdToText(JSContext* cx, JS::HandleId id)
{
    // Integer ids become their decimal text and symbols become the word "symbol", so the message
    // always names something.
    if (!id.isString())
        return id.isInt() ? std::to_string(id.toInt()) : "symbol";
    JS::RootedString name(cx, id.toString());
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, name);
    return chars ? chars.get() : "?";
}

// A finaliser runs inside the collection: it must not release the object (whose destructor may
// call into the engine), so it only hands the wrapper's data to the binding.
void FinaliseWrapper(JS::GCContext*, JSObject* object)
{
    // Prototypes have no data in the slot, so they have nothing to queue.
    if (auto* data = JS::GetMaybePtrFromReservedSlot<CJSWrapperData>(object, kWrapperSlot))
        data->m_pVM->QueueRelease(data);
}

// Wrappers are not extensible; prototypes (which carry no data) are built with this hook too.
bool AddPropertyToWrapper(JSContext* cx, JS::HandleObject object, JS::HandleId id, JS::HandleValue)
{
    // Returning true lets DefineClass put members, toString and index accessors on prototypes
    // before they are frozen. Only objects that carry wrapper data refuse new properties.
    if (!JS::GetMaybePtrFromReservedSlot<CJSWrapperData>(object, kWrapperSlot))
        return true;
    JS_ReportErrorUTF8(cx, "can't define property \"%s\": Object is not extensible", IdToText(cx, id).c_str());
    return false;
}

// The address of this table marks an object as a wrapper, because ToObject compares a class's cOps
// with it. Every class record must therefore point at this one instance. Only addProperty and
// finalize are set.
const JSClassOps kWrapperClassOps = {
    AddPropertyToWrapper, nullptr, nullptr, nullptr, nullptr, nullptr, FinaliseWrapper, nullptr, nullptr, nullptr,
};

// Reads a simple value (undefined, null, number, boolean, string, a wrapper of an object or
// vector) for a fast native frame, its text into `texts`; false for anything else.
inline bool ReadFastArgument(CJSScripting* vm, JS::HandleValue value, tNativeValue& fast, CJSTextArena& texts)
{
    // The checks run from the most frequent type to the rarest. Symbols are read as undefined, and
    // BigInts are read as their nearest double.
    if (value.isInt32()) // the common case first
        fast.Set(value.toInt32());
    else if (value.isUndefined() || value.isSymbol())
        fast.m_Type = ARGUMENT_UNDEFINED;
    else if (value.isNull())
        fast.SetNull();
    else if (value.isDouble())
        fast.Set(value.toDouble());
    else if (value.isBoolean())
        fast.Set(value.toBoolean());
    else if (value.isBigInt())
        fast.Set(JS::BigIntToNumber(value.toBigInt()));
    else if (value.isString())
    {
        // A string must be linear before its characters can be deflated. If that fails, the
        // pending exception is cleared and false sends the argument down the boxed path instead of
        // throwing.
        JSLinearString* linear = JS_EnsureLinearString(vm->GetContext(), value.toString());
        if (!linear)
        {
            JS_ClearPendingException(vm->GetContext());
            return false;
        }
        // The arena supplies length + 1 bytes so the UTF-8 text can be null-terminated. For
        // example, "héllo" deflates to 6 bytes and takes 7.
        size_t length = JS::GetDeflatedUTF8StringLength(linear);
        char* text = texts.Take(length + 1);
        if (!text)
            return false; // longer than the frame's text room: boxed
        JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(text, length));
        text[length] = '\0';
        fast.SetString(text, length);
    }
    else if (value.isObject())
    {
        bool isWrapper = false;
        // ToObject reports separately whether the object is a wrapper at all and whether its
        // native object still exists.
        CBaseObject* native = CJSScripting::ToObject(&value.toObject(), &isWrapper);
        if (!isWrapper)
            return false; // functions, arrays, buffers, plain objects: boxed
        if (!native)
            fast.m_Type = ARGUMENT_UNDEFINED; // a wrapper whose object is gone
        else
            return fast.SetObject(native, vm->GetScripting());
    }
    else
        fast.m_Type = ARGUMENT_UNDEFINED;
    return true;
}

// The caller's realm, entered only when the call needs it: results and errors belong to the
// calling script's realm, not to the shared realm the class methods live in (`e instanceof Error`
// and `r instanceof Array` must hold in the caller), but numbers, booleans, strings and
// undefined belong to no realm, so a fast call with such a result never switches.
class CCallerRealm
{
public:
    // Construction does not switch realms. The switch happens at most once, on the first Enter,
    // and lasts until this object is destroyed at the end of CallNative.
    CCallerRealm(JSContext* cx, CJSScriptEnvironment* environment) : m_cx(cx), m_pEnvironment(environment) {}

    void Enter()
    {
        JSObject* callerGlobal = m_pEnvironment ? m_pEnvironment->GetGlobal() : nullptr;
        // Once m_Realm is set, later calls do nothing. No switch happens when there is no
        // environment or global, or when the caller's global is already in the current realm.
        if (!m_Realm && callerGlobal && JS::GetObjectRealmOrNull(callerGlobal) != JS::GetCurrentRealmOrNull(m_cx))
            m_Realm.emplace(m_cx, callerGlobal);
    }

private:
    JSContext* m_cx;
    CJSScriptEnvironment* m_pEnvironment;
    // The optional lets the JSAutoRealm be created lazily while still being left through RAII.
    std::optional<JSAutoRealm> m_Realm;
};

// How the shared native call reads JavaScript arguments and hands the result back.
class CJSNativeAdapter
{
public:
    // The adapter keeps references to args and callerRealm, so it must not outlive the CallNative
    // frame that builds both.
    CJSNativeAdapter(CJSScripting* vm, const JS::CallArgs& args, CJSScriptEnvironment* environment,
                     JS::MutableHandleValue result, CCallerRealm& callerRealm)
        : m_pVM(vm), m_Args(args), m_pEnvironment(environment), m_Result(result), m_CallerRealm(callerRealm)
    {
    }

    bool ReadFast(size_t index, tNativeValue& value)
    {
        // All text arguments of a fast call are carved from this adapter's m_Texts, so their
        // pointers are valid only while the adapter lives.
        return ReadFastArgument(m_pVM, m_Args[static_cast<unsigned>(index)], value, m_Texts);
    }
    bool ReadBoxed(CArgumentArray& arguments)
    {
        m_CallerRealm.Enter(); // functions and engine values are bound to the caller
        // The first argument that fails to convert stops the loop and returns false, leaving the
        // earlier ones already appended.
        for (unsigned index = 0; index < m_Args.length(); ++index)
        {
            CArgument* value = m_pVM->CreateArgument(m_Args[index], m_pEnvironment);
            if (!value)
                return false;
            arguments.Append(value);
        }
        return true;
    }
    eNativeResult Push(CNativeState& nativeState)
    {
        const tNativeValue* fast = nativeState.GetFastResult();
        // Only results that become engine objects need the caller's realm: fast object and vector
        // results, or any listed result on the boxed path. A fast number, boolean or string result
        // is set without switching.
        if (fast ? fast->m_Type == ARGUMENT_OBJECT || fast->m_Type == ARGUMENT_VECTOR2D ||
                       fast->m_Type == ARGUMENT_VECTOR3D
                 : nativeState.GetFirstListedResult() != nullptr)
            m_CallerRealm.Enter();
        return m_pVM->SetResult(nativeState, m_Result) ? NATIVERESULT_PUSHED : NATIVERESULT_FAILED;
    }

private:
    CJSScripting* m_pVM;
    const JS::CallArgs& m_Args;
    CJSScriptEnvironment* m_pEnvironment;
    JS::MutableHandleValue m_Result;
    CCallerRealm& m_CallerRealm;
    CJSTextArena m_Texts;
};

// Calls a native function with the script arguments and `self` as `this`; the first result,
// converted, goes to `result`. A failure raises the native error text as a script error.
bool CallNative(JSContext* cx, CJSScripting* vm, const JS::CallArgs& args, const ScriptFunction* function, void* user,
                CBaseObject* self, JS::MutableHandleValue result)
{
    // The running environment's global decides the caller's realm, and the environment is passed
    // to every boxed argument.
    CJSScriptEnvironment* pScriptEnvironment = vm->GetRunningEnvironment();
    GASSERT(pScriptEnvironment);
    CCallerRealm callerRealm(cx, pScriptEnvironment);
    // self is null for constructors and namespace functions, and the argument count is the number
    // of script arguments actually passed.
    tNativeCall call(function, user, self, vm->GetScripting(), pScriptEnvironment, args.length());
    CJSNativeAdapter adapter(vm, args, pScriptEnvironment, result, callerRealm);
    // Anything other than NATIVERESULT_FAILED counts as success, because Push has already written
    // the converted result.
    if (CallNativeFunction(call, vm->GetFrames(), adapter) != NATIVERESULT_FAILED)
        return true;
    if (vm->IsStoppedByBudget())
        return false; // a script inside ran out of time: keep stopping, uncatchably
    // The error is raised in the caller's realm so the script catches an Error of its own realm.
    // An exception already left pending by a nested call is kept rather than replaced with
    // g_szError.
    callerRealm.Enter();
    if (!JS_IsExceptionPending(cx))
        JS_ReportErrorUTF8(cx, "%s", g_szError);
    return false;
}

// Every function and accessor of the reflection tree. Reserved slot 0: its tJSNativeEntry.
bool MethodGeneric(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // NewNativeFunction stored this tJSNativeEntry as a private value in the callee's slot 0. The
    // entry carries the VM, the function, its user data and whether a receiver is required.
    auto* entry = static_cast<const tJSNativeEntry*>(js::GetFunctionNativeReserved(&args.callee(), 0).toPrivate());
    CBaseObject* self = nullptr;
    // Only prototype members check the receiver. Namespace functions run with self left null.
    if (entry->m_bThisCall)
    {
        bool isWrapper = false;
        if (args.thisv().isObject())
            self = CJSScripting::ToObject(&args.thisv().toObject(), &isWrapper);
        // A this that is a primitive or not a wrapper fails here with the interface message, for
        // example a method applied to a plain {} with call.
        if (!isWrapper)
        {
            JS_ReportErrorUTF8(cx, "'%s' called on an object that does not implement interface %s.",
                               FunctionName(cx, &args.callee()).c_str(), kRootInterface);
            return false;
        }
        // A wrapper whose native object has already been released gets its own message.
        if (!self)
        {
            JS_ReportErrorUTF8(cx, "'%s' called on an object that no longer exists",
                               FunctionName(cx, &args.callee()).c_str());
            return false;
        }
    }
    return CallNative(cx, entry->m_pVM, args, entry->m_pFunction, entry->m_pUser, self, args.rval());
}

// The constructor of every class. Reserved slot 0: its tJSClassRecord.
bool MethodConstruct(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* record = static_cast<const tJSClassRecord*>(js::GetFunctionNativeReserved(&args.callee(), 0).toPrivate());
    // A call without new, such as Vec3(1, 2, 3), is refused before any native code runs.
    if (!args.isConstructing())
    {
        JS_ReportErrorUTF8(cx, "Constructor %s requires 'new'", record->m_pClass->GetName());
        return false;
    }
    const ReflectedFunction& constructor = record->m_pClass->m_Constructor;
    // A class with an empty reflected constructor still has a constructor function, but new on it
    // always throws.
    if (constructor.IsEmpty())
    {
        JS_ReportErrorUTF8(cx, "Illegal constructor.");
        return false;
    }
    JS::RootedValue result(cx);
    // The constructor runs with no self. Its native result must convert to a wrapper of a live
    // object, or the call fails even when the native side succeeded.
    if (!CallNative(cx, CJSScripting::FromContext(cx), args, &constructor.m_Function, constructor.m_pUser, nullptr,
                    &result))
        return false;
    if (!result.isObject() || !CJSScripting::ToObject(&result.toObject()))
    {
        JS_ReportErrorUTF8(cx, "Constructor failed!");
        return false;
    }
    args.rval().set(result);
    return true;
}

// Assigning to a property without setter.
bool ThrowReadOnly(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // DefineAccessors names the thrower after the property, so the message names the property that
    // was assigned.
    JS_ReportErrorUTF8(cx, "property '%s' readonly", FunctionName(cx, &args.callee()).c_str());
    return false;
}

} // namespace

CBaseObject* CJSScripting::ToObject(JSObject* object, bool* isWrapper)
{
    // Wrappers are recognised by their class ops rather than their JSClass, since each reflected
    // class has its own JSClass but all of them share kWrapperClassOps. isWrapper may be null.
    bool wrapper = JS::GetClass(object)->cOps == &kWrapperClassOps;
    if (isWrapper)
        *isWrapper = wrapper;
    auto* data = wrapper ? JS::GetMaybePtrFromReservedSlot<CJSWrapperData>(object, kWrapperSlot) : nullptr;
    // A prototype passes as a wrapper but has no data, so it yields null with isWrapper set, just
    // like a wrapper whose link no longer holds an object.
    return data ? data->m_Link.Get() : nullptr;
}

JSObject* CJSScripting::GetWrapper(CBaseObject* object)
{
    if (!object || object->IsObliterating())
    {
        SetError("The object no longer exists");
        return nullptr;
    }
    // The wrapper already recorded for this object and this VM is returned as is, so repeated
    // calls give the same JavaScript object.
    CJSReferenceable* record = CJSReferenceable::Get(object, this);
    if (record && record->GetWrapper())
        return record->GetWrapper();
    ReflectedClass* reflectedClass = object->GetReflectedClass();
    // GetClassRecord defines the class, and its parents, on first use.
    tJSClassRecord* classRecord = reflectedClass ? GetClassRecord(reflectedClass) : nullptr;
    if (!classRecord)
    {
        SetError("The object's class is not published to scripts");
        return nullptr;
    }
    JS::RootedObject prototype(m_cx, classRecord->m_Prototype.GetObject());
    // The wrapper is made in the current realm, while its prototype is the shared one from the
    // template realm.
    JS::RootedObject wrapper(m_cx, JS_NewObjectWithGivenProto(m_cx, &classRecord->m_Class, prototype));
    if (!wrapper)
    {
        SetError("Out of memory.");
        return nullptr;
    }
    // The data ties the wrapper to the object. FinaliseWrapper later hands it back to this VM
    // through QueueRelease.
    auto* data = new CJSWrapperData(object, this);
    JS::SetReservedSlot(wrapper, kWrapperSlot, JS::PrivateValue(data));
    // A new CJSReferenceable is created and attached only when the object carries no script
    // reference yet.
    if (!record && !object->GetJSScriptReference())
    {
        record = new CJSReferenceable(this);
        object->AddJSScriptReference(record);
    }
    if (record)
        record->SetWrapper(wrapper);
    return wrapper;
}

tJSClassRecord* CJSScripting::GetClassRecord(ReflectedClass* reflectedClass)
{
    // Class records are cached per reflected class, and a miss defines the class.
    auto found = m_ClassRecords.find(reflectedClass);
    if (found != m_ClassRecords.end())
        return found->second.get();
    return DefineClass(reflectedClass);
}

JSObject* CJSScripting::NewNativeFunction(const ScriptFunction* function, void* user, bool thisCall, const char* name)
{
    // The entry is made once per ScriptFunction and shared by every function object created for
    // it. Later requests with other user data or thisCall values therefore get the first request's
    // values.
    std::unique_ptr<tJSNativeEntry>& entry = m_NativeEntries[function];
    if (!entry)
        entry = std::make_unique<tJSNativeEntry>(tJSNativeEntry{this, function, user, thisCall});
    // Each call still makes a new function object, whose length is the native's argument count.
    JSFunction* created = js::NewFunctionWithReserved(m_cx, MethodGeneric, function->CalcArgumentCount(), 0, name);
    if (!created)
        return nullptr;
    JSObject* object = JS_GetFunctionObject(created);
    js::SetFunctionNativeReserved(object, 0, JS::PrivateValue(entry.get()));
    return object;
}

bool CJSScripting::DefineAccessors(JS::HandleObject target, const ReflectedProperty* property, const char* name,
                                   bool thisCall)
{
    // Getter and setter are separate function objects, both named after the property.
    JS::RootedObject getter(m_cx, NewNativeFunction(&property->m_Getter, property->m_pUser, thisCall, name));
    JS::RootedObject setter(m_cx);
    if (property->IsReadOnly())
    {
        // A read-only property gets a setter that throws, so an assignment fails loudly even in
        // sloppy-mode code.
        JSFunction* thrower = JS_NewFunction(m_cx, ThrowReadOnly, 1, 0, name);
        setter = thrower ? JS_GetFunctionObject(thrower) : nullptr;
    }
    else
        setter = NewNativeFunction(&property->m_Setter, property->m_pUser, thisCall, name);
    // If either function could not be made, the property is left undefined and false is returned.
    return getter && setter && JS_DefineProperty(m_cx, target, name, getter, setter, JSPROP_ENUMERATE);
}

bool CJSScripting::DefineMembers(JS::HandleObject target, const ReflectedMembers* members, bool thisCall)
{
    auto defineFunction = [&](const ReflectedFunction* function, const char* name)
    {
        JS::RootedObject callable(m_cx, NewNativeFunction(&function->m_Function, function->m_pUser, thisCall, name));
        return callable && JS_DefineProperty(m_cx, target, name, callable, JSPROP_ENUMERATE);
    };
    // Functions are defined first, then function aliases, then properties, then property aliases.
    // The first failure stops the whole definition.
    for (const std::unique_ptr<ReflectedFunction>& function : members->GetFunctions())
        if (!defineFunction(function.get(), function->GetName()))
            return false;
    for (const auto& alias : members->GetFunctionAliases())
        if (!defineFunction(alias.second, alias.first.c_str()))
            return false;
    for (const std::unique_ptr<ReflectedProperty>& property : members->GetProperties())
        if (!DefineAccessors(target, property.get(), property->GetName(), thisCall))
            return false;
    for (const auto& alias : members->GetPropertyAliases())
        if (!DefineAccessors(target, alias.second, alias.first.c_str(), thisCall))
            return false;
    return true;
}

tJSClassRecord* CJSScripting::DefineClass(ReflectedClass* reflectedClass)
{
    tJSClassRecord* parent = nullptr;
    // Parents are defined before the child, so each child prototype's prototype is its parent's
    // prototype.
    if (reflectedClass->GetParent())
    {
        parent = GetClassRecord(reflectedClass->GetParent());
        if (!parent)
        {
            SetError("no parent prototype");
            return nullptr;
        }
    }
    auto record = std::make_unique<tJSClassRecord>();
    // Each class gets its own JSClass named after the reflected class. It has one reserved slot
    // for the wrapper data and foreground finalisation, so FinaliseWrapper runs on the main
    // thread.
    record->m_Class = {reflectedClass->GetName(),
                       JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                       &kWrapperClassOps,
                       nullptr,
                       nullptr,
                       nullptr};
    record->m_pClass = reflectedClass;

    JS::RootedObject templateGlobal(m_cx, m_TemplateGlobal.GetObject());
    // Everything below is created in the template realm, and JSAutoRealm leaves it on every return
    // path.
    JSAutoRealm realm(m_cx, templateGlobal);
    // A root class inherits from that realm's Object.prototype.
    JS::RootedObject parentPrototype(m_cx,
                                     parent ? parent->m_Prototype.GetObject() : JS::GetRealmObjectPrototype(m_cx));
    JS::RootedObject prototype(m_cx, JS_NewObjectWithGivenProto(m_cx, &record->m_Class, parentPrototype));
    JSFunction* constructorFunction =
        js::NewFunctionWithReserved(m_cx, MethodConstruct, reflectedClass->m_Constructor.m_Function.CalcArgumentCount(),
                                    JSFUN_CONSTRUCTOR, reflectedClass->GetName());
    if (!prototype || !constructorFunction)
    {
        SetError("Out of memory.");
        return nullptr;
    }
    JS::RootedObject constructor(m_cx, JS_GetFunctionObject(constructorFunction));
    // MethodConstruct reads the record's address from slot 0. The address stays the same when the
    // unique_ptr is moved into m_ClassRecords.
    js::SetFunctionNativeReserved(constructor, 0, JS::PrivateValue(record.get()));
    if (!JS_LinkConstructorAndPrototype(m_cx, constructor, prototype) ||
        !DefineMembers(prototype, reflectedClass, true))
    {
        SetError("cannot define the members of class %s", reflectedClass->GetName());
        return nullptr;
    }
    if (!reflectedClass->m_ToString.IsEmpty())
    {
        // toString is defined non-enumerable (flags 0), unlike the other members, and its receiver
        // is checked like a method's.
        JS::RootedObject toString(m_cx, NewNativeFunction(&reflectedClass->m_ToString.m_Function,
                                                          reflectedClass->m_ToString.m_pUser, true, "toString"));
        if (!toString || !JS_DefineProperty(m_cx, prototype, "toString", toString, 0))
            return nullptr;
    }
    // Vectors read by index as well: new Vec3(1, 2, 3)[2] is its z.
    ReflectedNamespace* global = GetScripting()->GetGlobal();
    static const char* const kComponents[] = {"x", "y", "z"};
    // Example: Vector3D gets accessors "0", "1" and "2" that reuse the x, y and z getters and
    // setters, and Vector2D gets "0" and "1". A missing component property is skipped.
    size_t components = reflectedClass == global->m_pVector3DClass   ? 3
                        : reflectedClass == global->m_pVector2DClass ? 2
                                                                     : 0;
    for (size_t index = 0; index < components; ++index)
        if (const ReflectedProperty* property = reflectedClass->FindOwnProperty(kComponents[index]))
            if (!DefineAccessors(prototype, property, std::to_string(index).c_str(), true))
                return nullptr;
    // Shared by every resource: none may change what the others see.
    if (!JS_FreezeObject(m_cx, prototype) || !JS_FreezeObject(m_cx, constructor))
        return nullptr;
    // The record is rooted and cached only after freezing succeeds. After any earlier failure it
    // is destroyed and nothing is cached, so the next GetClassRecord tries again.
    record->m_Prototype.Set(this, prototype);
    record->m_Constructor.Set(this, constructor);
    tJSClassRecord* published = record.get();
    m_ClassRecords[reflectedClass] = std::move(record);
    return published;
}

bool CJSScripting::DefineNamespace(ReflectedNamespace* reflectedNamespace, JS::HandleObject target)
{
    // Namespace members are defined with thisCall false, so they run without a receiver check.
    if (!DefineMembers(target, reflectedNamespace, false))
        return false;
    for (const std::unique_ptr<ReflectedClass>& reflectedClass : reflectedNamespace->GetClasses())
    {
        tJSClassRecord* record = GetClassRecord(reflectedClass.get());
        if (!record)
            return false;
        JS::RootedObject constructor(m_cx, record->m_Constructor.GetObject());
        // Class constructors become non-enumerable properties of their namespace.
        if (!JS_DefineProperty(m_cx, target, reflectedClass->GetName(), constructor, 0))
            return false;
    }
    for (const std::unique_ptr<ReflectedNamespace>& child : reflectedNamespace->GetNamespaces())
    {
        // Each child namespace is a new plain object, filled recursively before it is attached
        // under its name.
        JS::RootedObject object(m_cx, JS_NewPlainObject(m_cx));
        if (!object || !DefineNamespace(child.get(), object) ||
            !JS_DefineProperty(m_cx, target, child->GetName(), object, JSPROP_ENUMERATE))
            return false;
        // An alias whose text is empty defines nothing. Otherwise the alias is a non-enumerable
        // property that points at the same object.
        if (child->GetAlias()[0] && !JS_DefineProperty(m_cx, target, child->GetAlias(), object, 0))
            return false;
    }
    return true;
}

} // namespace Tarnwell3D
