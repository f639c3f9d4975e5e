// The module interface and the objects reached from it.
#include "Scripting/ModuleInterface.h"

#include <cstring>

#include "Engine/ArgumentInterface.h"
#include "Engine/ArgumentMap.h"
#include "Engine/ModuleRegistration.h"
#include "Engine/ObjectInterface.h"
#include "Engine/ReflectionInterfaces.h"
#include "Scripting/InlineFunction.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

// GetAPIVersion hands back both halves of this version and always succeeds.
static constexpr uint32_t kAPIVersionMajor = 1;
static constexpr uint32_t kAPIVersionMinor = 1;

// Both pointers are borrowed. A null namespace makes GetNamespace fall back to the facade's module
// namespace, and it leaves SetInternalName free to name the module later.
CModuleInterface::CModuleInterface(CScripting* scripting, ReflectedNamespace* moduleNamespace)
    : m_pScripting(scripting), m_pNamespace(moduleNamespace)
{
}

void* CModuleInterface::Query(const tUUID& id)
{
    // Only the module-interface ID is answered; any other ID yields null, so the caller's query
    // fails.
    return id == IModuleInterface::ID ? Self(static_cast<IModuleInterface*>(this)) : nullptr;
}

Result CModuleInterface::GetAPIVersion(uint32_t& major, uint32_t& minor)
{
    major = kAPIVersionMajor;
    minor = kAPIVersionMinor;
    return RESULT_OK;
}

Result CModuleInterface::CreateInstance(const tUUID& id, void** out)
{
    // A null out is rejected before anything is created. Otherwise *out is cleared first, so an
    // unknown ID leaves it null and the call returns RESULT_NOT_FOUND.
    if (!out)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    if (id == IArgumentFactory::ID)
        *out = static_cast<IArgumentFactory*>(new CArgumentFactory);
    else if (id == IBaseObject::ID)
    {
        // The new object starts with a reference of its own. The wrapper from
        // CObjectInterface::Get keeps it alive, so dropping that first reference leaves the
        // wrapper as its owner.
        CBaseObject* object = new CBaseObject;
        *out = static_cast<IBaseObject*>(CObjectInterface::Get(object));
        object->Release(); // the wrapper's reference keeps it
    }
    return *out ? RESULT_OK : RESULT_NOT_FOUND;
}

Result CModuleInterface::GetScripting(IScripting** out)
{
    // Each call hands out a fresh wrapper over the same borrowed facade.
    return GiveInterface<IScripting>(out, new CScriptingInterface(m_pScripting));
}

Result CModuleInterface::GetNamespace(IReflectedNamespace** out)
{
    // A module with neither a MODULE_NAME nor a SetInternalName call gets the facade's module
    // namespace instead of one of its own.
    ReflectedNamespace* target = m_pNamespace ? m_pNamespace : m_pScripting->GetModuleNamespace();
    return GiveInterface<IReflectedNamespace>(out, new CNamespaceInterface(target));
}

Result CModuleInterface::SetInternalName(const char* name)
{
    if (!name)
        return RESULT_NULL_POINTER;
    // The namespace is set once: a module already named, by MODULE_NAME at registration or by an
    // earlier call, is refused with an error text.
    if (m_pNamespace)
    {
        ::Tarnwell3D::SetError("Module already registered");
        return RESULT_REFUSED;
    }
    ReflectedNamespace* global = m_pScripting->GetGlobal();
    // AddNamespace may hand back an existing namespace of that name. Comparing the count before
    // and after tells whether one was created, and only a created one gets an undo step.
    const size_t before = global->GetNamespaces().size();
    m_pNamespace = global->AddNamespace(name);
    CModuleRegistration* registration = CModuleRegistration::GetActive();
    // With no active registration nothing is recorded, and a created namespace stays whatever
    // happens afterwards.
    if (registration && global->GetNamespaces().size() != before)
    {
        ReflectedNamespace* created = m_pNamespace;
        // The undo captures both pointers by value and removes exactly the namespace created here,
        // only if the registration is undone.
        registration->AddUndo([global, created] { global->RemoveNamespace(created); });
    }
    return RESULT_OK;
}

Result CModuleInterface::Log(uint32_t level, const char* text)
{
    // Levels run from 0 up to LOGTYPE_CRITICAL; anything higher is rejected before the cast to
    // eLogType.
    if (level > LOGTYPE_CRITICAL)
        return RESULT_OUT_OF_RANGE;
    if (!text)
        return RESULT_NULL_POINTER;
    // The module's text goes in as the argument of "%s", so percent signs in it are printed rather
    // than read as format directives.
    Context::LogMessage(static_cast<eLogType>(level), "%s", text);
    return RESULT_OK;
}

// Null text is stored as an empty message. The flag is set either way, so Register fails the
// module even when the text is empty.
Result CModuleInterface::SetError(const char* text)
{
    ::Tarnwell3D::SetError("%s", text ? text : "");
    m_bFailed = true;
    return RESULT_OK;
}

const char* CModuleInterface::GetError()
{
    // The global error buffer can change with the next engine call. Copying it into a member keeps
    // the returned pointer valid until this interface's next GetError or its destruction.
    m_ErrorCopy = g_szError;
    return m_ErrorCopy.c_str();
}

CScripting* CScriptingInterface::Unwrap(IScripting* scripting)
{
    // dynamic_cast yields null both for a null pointer and for an IScripting that is not a
    // CScriptingInterface, so a foreign implementation is rejected rather than misread.
    CScriptingInterface* wrapper = dynamic_cast<CScriptingInterface*>(scripting);
    return wrapper ? wrapper->m_pScripting : nullptr;
}

void* CScriptingInterface::Query(const tUUID& id)
{
    return id == IScripting::ID ? Self(static_cast<IScripting*>(this)) : nullptr;
}

Result CScriptingInterface::GetGlobal(IReflectedNamespace** out)
{
    return GiveInterface<IReflectedNamespace>(out, new CNamespaceInterface(m_pScripting->GetGlobal()));
}

Result CScriptingInterface::CollectGarbage()
{
    m_pScripting->CollectGarbage();
    return RESULT_OK;
}

Result CScriptingInterface::GetDefineHandlers(IDefineHandlers** out)
{
    // The wrapper holds the address of the facade's define table, not a copy, so defines made
    // through it land in the facade directly.
    return GiveInterface<IDefineHandlers>(out, new CDefineHandlersInterface(&m_pScripting->GetDefineHandlers()));
}

void* CDefineHandlersInterface::Query(const tUUID& id)
{
    return id == IDefineHandlers::ID ? Self(static_cast<IDefineHandlers*>(this)) : nullptr;
}

void CDefineHandlersInterface::RecordDefine()
{
    // Outside a module registration, defines are not recorded and are never rolled back.
    CModuleRegistration* registration = CModuleRegistration::GetActive();
    if (!registration)
        return;
    CDefineHandlers* defines = m_pDefines;
    // The undo truncates back to this count. With 10 defines present here, a define that appends
    // becomes entry 10, and Truncate(10) takes it out again.
    const size_t count = defines->GetDefines().size();
    registration->AddUndo([defines, count] { defines->Truncate(count); });
}

Result CDefineHandlersInterface::DefineSigned(const char* name, int32_t value)
{
    if (!name)
        return RESULT_NULL_POINTER;
    // Recording must come before Define so that the stored count excludes the new constant.
    RecordDefine();
    // The cast picks the int overload of Define, keeping signed and unsigned constants apart.
    m_pDefines->Define(name, static_cast<int>(value));
    return RESULT_OK;
}

Result CDefineHandlersInterface::DefineUnsigned(const char* name, uint32_t value)
{
    if (!name)
        return RESULT_NULL_POINTER;
    RecordDefine();
    // The unsigned cast selects the unsigned overload, so values above INT32_MAX keep their
    // meaning.
    m_pDefines->Define(name, static_cast<unsigned>(value));
    return RESULT_OK;
}

void* CArgumentFactory::Query(const tUUID& id)
{
    return id == IArgumentFactory::ID ? Self(static_cast<IArgumentFactory*>(this)) : nullptr;
}

Result CArgumentFactory::Give(IArgument** out, CArgument* value)
{
    // Adopt takes over the single reference each new value starts with, so none of the Create
    // methods release what they allocate.
    return GiveInterface<IArgument>(out, CArgumentInterface::Adopt(value));
}

Result CArgumentFactory::CreateNull(IArgument** out)
{
    return Give(out, new CArgument(ARGUMENT_NIL));
}

Result CArgumentFactory::CreateBoolean(IArgument** out, bool value)
{
    return Give(out, new CArgumentBoolean(value));
}

Result CArgumentFactory::CreateString(IArgument** out, const char* text, size_t length)
{
    // The length is passed explicitly, so the text need not be NUL-terminated.
    return text ? Give(out, new CArgumentString(text, length)) : RESULT_NULL_POINTER;
}

Result CArgumentFactory::CreateStringZ(IArgument** out, const char* text)
{
    // Null is checked here as well, because strlen on null is undefined.
    return text ? CreateString(out, text, strlen(text)) : RESULT_NULL_POINTER;
}

Result CArgumentFactory::CreateObject(IArgument** out, IBaseObject* object)
{
    // A null result from Unwrap, including for a null object, is reported as RESULT_NULL_POINTER.
    CBaseObject* engineObject = CObjectInterface::Unwrap(object);
    return engineObject ? Give(out, engineObject->CreateArgument()) : RESULT_NULL_POINTER;
}

Result CArgumentFactory::CreateVector2D(IArgument** out, const float* value)
{
    return value ? Give(out, NewVector2DValue(value)) : RESULT_NULL_POINTER;
}

Result CArgumentFactory::CreateVector3D(IArgument** out, const float* value)
{
    return value ? Give(out, NewVector3DValue(value)) : RESULT_NULL_POINTER;
}

Result CArgumentFactory::CreateVector4D(IArgument** out, const float*)
{
    // Not supported. *out is still cleared, so a caller reading it sees null.
    if (out)
        *out = nullptr;
    return RESULT_NOT_SUPPORTED;
}

Result CArgumentFactory::CreateMatrix4x4(IArgument** out, const float* value)
{
    return value ? Give(out, NewMatrixValue(value)) : RESULT_NULL_POINTER;
}

Result CArgumentFactory::CreateInt32(IArgument** out, int32_t value)
{
    return Give(out, new CArgumentInteger(value));
}

Result CArgumentFactory::CreateUInt32(IArgument** out, uint32_t value)
{
    return Give(out, NewUnsignedValue(value));
}

Result CArgumentFactory::CreateInt64(IArgument** out, int64_t value)
{
    return Give(out, new CArgumentLongInteger(value));
}

Result CArgumentFactory::CreateUInt64(IArgument** out, uint64_t value)
{
    return Give(out, NewUnsignedValue(value));
}

Result CArgumentFactory::CreateSingle(IArgument** out, float value)
{
    return Give(out, new CArgumentFloat(value));
}

Result CArgumentFactory::CreateDouble(IArgument** out, double value)
{
    return Give(out, new CArgumentDouble(value));
}

Result CArgumentFactory::CreateArray(IArgument** out)
{
    return Give(out, new CArgumentArray);
}

Result CArgumentFactory::CreateDictionary(IArgument** out)
{
    return Give(out, new CArgumentMap);
}

Result CArgumentFactory::CreateUndefined(IArgument** out)
{
    return Give(out, new CArgument(ARGUMENT_UNDEFINED));
}

Result CArgumentFactory::CreateFunction(IArgument** out, IScripting* scripting, ModuleFunction callback, void* user)
{
    // Only a scripting pointer that is a CScriptingInterface is accepted. That check, or a null
    // callback, fails before anything is allocated.
    CScripting* facade = CScriptingInterface::Unwrap(scripting);
    if (!facade || !callback)
        return RESULT_NULL_POINTER;
    // Pinning marks the module's code as reachable from a script value, so a failed registration
    // keeps the shared object mapped instead of unloading code this function would call.
    if (CModuleRegistration* registration = CModuleRegistration::GetActive())
        registration->PinCode();
    CInlineFunction* function = new CInlineFunction(facade, callback, user);
    CArgument* value = new CArgumentFunction(function);
    // The function value holds its own reference to the inline function, so dropping the creation
    // reference leaves the value as its owner.
    function->Release(); // the value's reference keeps it
    return Give(out, value);
}

} // namespace Tarnwell3D
