// CModuleNativeState: INativeState, the module-side view of one call frame (CNativeState). It lives
// on the stack of ScriptFunction::Call for the length of one call into a module function and
// forwards every check and result to the frame, with the same messages. A module returns at most
// one value. A C++ exception thrown by module code stops at CallModuleFunction and fails the call.
// Main thread only.
#pragma once

#include "Engine/Native.h"

namespace Tarnwell3D
{

class CModuleNativeState final : public INativeState
{
public:
    explicit CModuleNativeState(CNativeState* state) : m_pState(state) {}
    CModuleNativeState(const CModuleNativeState&) = delete;
    CModuleNativeState& operator=(const CModuleNativeState&) = delete;

    // The frame is on the caller's stack: references are counted but never free it.
    Result GetInterface(const tUUID& id, void** out) override;
    uint32_t AddRef() override { return ++m_Count; }
    uint32_t Release() override { return m_Count > 1 ? --m_Count : 1; }

    bool SetError(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    Result GetArgument(size_t index, IArgument** out) override;
    Result CheckBoolean(size_t index, bool* value) override;
    Result CheckInt32(size_t index, int32_t* value) override { return CheckNumber(index, value); }
    Result CheckUInt32(size_t index, uint32_t* value) override { return CheckNumber(index, value); }
    Result CheckInt64(size_t index, int64_t* value) override { return CheckNumber(index, value); }
    Result CheckUInt64(size_t index, uint64_t* value) override { return CheckNumber(index, value); }
    Result CheckSingle(size_t index, float* value) override { return CheckNumber(index, value); }
    Result CheckDouble(size_t index, double* value) override { return CheckNumber(index, value); }
    const char* CheckString(size_t index, size_t* length) override;
    Result CheckVector2D(size_t index, float* value) override;
    Result CheckVector3D(size_t index, float* value) override;
    Result CheckVector4D(size_t index, float* value) override;
    Result CheckMatrix4x4(size_t index, float* value) override;
    Result CheckClass(IReflectedClass* reflectedClass, size_t index, bool allowNull, IBaseObject** out) override;
    Result CheckObject(size_t index, IBaseObject** out) override;
    Result CheckFunction(size_t index, IFunction** out) override;
    Result CheckStream(size_t index, IStream** out) override;
    Result CheckThis(IBaseObject** out, IReflectedClass* reflectedClass) override;
    Result GetThis(IBaseObject** out, IReflectedClass* reflectedClass) override;
    Result Return(IArgument* value) override;
    Result ReturnNull() override;
    Result ReturnUndefined() override;
    Result ReturnBoolean(bool value) override;
    Result ReturnString(const char* text, size_t length) override;
    Result ReturnStringZ(const char* text) override;
    Result ReturnInt32(int32_t value) override;
    Result ReturnUInt32(uint32_t value) override;
    Result ReturnInt64(int64_t value) override;
    Result ReturnUInt64(uint64_t value) override;
    Result ReturnSingle(float value) override;
    Result ReturnDouble(double value) override;
    Result ReturnVector2D(const float* value) override;
    Result ReturnVector3D(const float* value) override;
    Result ReturnVector4D(const float* value) override;
    Result ReturnMatrix4x4(const float* value) override;
    Result ReturnObject(IBaseObject* object) override;
    Result ReturnStream(IStream* stream) override;

private:
    template <typename T> Result CheckNumber(size_t index, T* value)
    {
        if (!value)
            return RESULT_NULL_POINTER;
        return m_pState->CheckNumber(index, *value) ? RESULT_OK : RESULT_REFUSED;
    }
    // Whether a value has been returned already (a null result does not count).
    bool HasReturned() const;
    // Appends a new value (the reference is taken over) unless one was returned already.
    Result ReturnValue(CArgument* value);

    CNativeState* m_pState;
    uint32_t m_Count = 1;
};

// Calls a module function with the frame. A thrown exception is reported as the call's error
// naming the function, so it never crosses into a script engine.
bool CallModuleFunction(ModuleFunction callback, const char* name, CNativeState* state, int argumentCount, void* user);

} // namespace Tarnwell3D
