// The interfaces a native module reaches from the one it is given at registration: IModuleInterface
// (one per module: its namespace, its error state), IScripting over the facade, IDefineHandlers over
// the facade's constants and IArgumentFactory for new values. Each holds borrowed pointers into the
// facade, which outlives every module. Main thread only.
#pragma once

#include <string>

#include "Engine/InterfaceWrapper.h"
#include "Engine/DefineHandlers.h"
#include "Engine/Reflection.h"

namespace Tarnwell3D
{

class CScripting;

class CModuleInterface final : public CInterfaceWrapper<CModuleInterface, IModuleInterface>
{
public:
    // `moduleNamespace` is the namespace named by the module's MODULE_NAME, or null.
    CModuleInterface(CScripting* scripting, ReflectedNamespace* moduleNamespace);

    void* Query(const tUUID& id);
    // Whether the module called SetError.
    bool HasFailed() const { return m_bFailed; }

    Result GetAPIVersion(uint32_t& major, uint32_t& minor) override;
    Result CreateInstance(const tUUID& id, void** out) override;
    Result GetScripting(IScripting** out) override;
    Result GetNamespace(IReflectedNamespace** out) override;
    Result SetInternalName(const char* name) override;
    Result Log(uint32_t level, const char* text) override;
    Result SetError(const char* text) override;
    const char* GetError() override;

private:
    CScripting* m_pScripting;
    ReflectedNamespace* m_pNamespace;
    std::string m_ErrorCopy;
    bool m_bFailed = false;
};

class CScriptingInterface final : public CInterfaceWrapper<CScriptingInterface, IScripting>
{
public:
    explicit CScriptingInterface(CScripting* scripting) : m_pScripting(scripting) {}
    // The facade behind a module's pointer; null for null or a pointer that is not ours.
    static CScripting* Unwrap(IScripting* scripting);

    void* Query(const tUUID& id);
    Result GetGlobal(IReflectedNamespace** out) override;
    Result CollectGarbage() override;
    Result GetDefineHandlers(IDefineHandlers** out) override;

private:
    CScripting* m_pScripting;
};

class CDefineHandlersInterface final : public CInterfaceWrapper<CDefineHandlersInterface, IDefineHandlers>
{
public:
    explicit CDefineHandlersInterface(CDefineHandlers* defines) : m_pDefines(defines) {}

    void* Query(const tUUID& id);
    Result DefineSigned(const char* name, int32_t value) override;
    Result DefineUnsigned(const char* name, uint32_t value) override;

private:
    // Records how to take the constant out again when the registering module fails.
    void RecordDefine();

    CDefineHandlers* m_pDefines;
};

class CArgumentFactory final : public CInterfaceWrapper<CArgumentFactory, IArgumentFactory>
{
public:
    void* Query(const tUUID& id);

    Result CreateNull(IArgument** out) override;
    Result CreateBoolean(IArgument** out, bool value) override;
    Result CreateString(IArgument** out, const char* text, size_t length) override;
    Result CreateStringZ(IArgument** out, const char* text) override;
    Result CreateObject(IArgument** out, IBaseObject* object) override;
    Result CreateVector2D(IArgument** out, const float* value) override;
    Result CreateVector3D(IArgument** out, const float* value) override;
    Result CreateVector4D(IArgument** out, const float* value) override;
    Result CreateMatrix4x4(IArgument** out, const float* value) override;
    Result CreateInt32(IArgument** out, int32_t value) override;
    Result CreateUInt32(IArgument** out, uint32_t value) override;
    Result CreateInt64(IArgument** out, int64_t value) override;
    Result CreateUInt64(IArgument** out, uint64_t value) override;
    Result CreateSingle(IArgument** out, float value) override;
    Result CreateDouble(IArgument** out, double value) override;
    Result CreateArray(IArgument** out) override;
    Result CreateDictionary(IArgument** out) override;
    Result CreateUndefined(IArgument** out) override;
    Result CreateFunction(IArgument** out, IScripting* scripting, ModuleFunction callback, void* user) override;

private:
    // Hands a new value (its reference taken over) to the module.
    static Result Give(IArgument** out, CArgument* value);
};

} // namespace Tarnwell3D
