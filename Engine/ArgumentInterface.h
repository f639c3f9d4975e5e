// The module-side view of a value: one wrapper that answers IArgument for every value, IArray for
// an array and IDictionary for a map. The wrapper holds one reference to the value; a module's
// changes through IArray and IDictionary change the value itself. Main thread only.
#pragma once

#include "Engine/ArgumentArray.h"
#include "Engine/InterfaceWrapper.h"

namespace Tarnwell3D
{

class CArgumentInterface final : public CInterfaceWrapper<CArgumentInterface, IArgument, IArray, IDictionary>
{
public:
    // Adds a reference to the value (not null).
    explicit CArgumentInterface(CArgument* value);
    // Takes over the caller's reference to a new value; null stays null.
    static CArgumentInterface* Adopt(CArgument* value);
    // The value behind a module's pointer (borrowed); null for null or a pointer that is not ours.
    static CArgument* Unwrap(IArgument* value);
    static CArgument* Unwrap(IArray* value);

    void* Query(const tUUID& id);

    // IArgument
    Result Clone(IArgument** out) override;
    uint8_t GetType() override { return m_pValue->GetType(); }
    const char* GetTypeName() override { return GetArgumentScriptTypeName(m_pValue->GetType()); }
    bool IsNull() override { return m_pValue->IsNull(); }
    bool IsBoolean() override { return m_pValue->IsBoolean(); }
    bool IsString() override { return m_pValue->IsString(); }
    bool IsObject() override { return m_pValue->IsObject(); }
    bool IsVector2D() override { return m_pValue->IsVector2D(); }
    bool IsVector3D() override { return m_pValue->IsVector3D(); }
    bool IsVector4D() override { return m_pValue->IsVector4D(); }
    bool IsMatrix4x4() override { return m_pValue->IsMatrix4x4(); }
    bool IsNumber() override { return m_pValue->IsNumber(); }
    bool IsArray() override { return m_pValue->IsArray(); }
    bool IsDictionary() override { return m_pValue->IsDictionary(); }
    bool IsFunction() override { return m_pValue->IsFunction(); }
    bool ToBoolean() override { return m_pValue->IsBoolean() && m_pValue->ToBoolean(); }
    Result ToString(const char** text, size_t* length) override;
    Result ToObject(IBaseObject** out, IReflectedClass* reflectedClass) override;
    Result ToVector2D(float* value) override;
    Result ToVector3D(float* value) override;
    Result ToVector4D(float* value) override;
    Result ToMatrix4x4(float* value) override;
    int32_t ToInt32() override { return ToNumber<int32_t>(); }
    uint32_t ToUInt32() override { return ToNumber<uint32_t>(); }
    int64_t ToInt64() override { return ToNumber<int64_t>(); }
    uint64_t ToUInt64() override { return ToNumber<uint64_t>(); }
    float ToSingle() override { return ToNumber<float>(); }
    double ToDouble() override { return ToNumber<double>(); }
    Result ToFunction(IFunction** out) override;
    Result ToStream(IStream** out) override;

    // IArray and IDictionary (Clear and Resize serve both)
    size_t GetCount() override;
    Result GetAt(size_t index, IArgument** out) override;
    Result Clear() override;
    Result Resize(size_t count) override;
    Result Insert(IArgument* value) override;
    Result Move(IArray* target) override;
    Result Remove(const char* key) override;
    Result Get(const char* key, IArgument** out) override;
    Result Set(const char* key, IArgument* value) override;

private:
    template <typename T> T ToNumber()
    {
        T number{};
        if (!m_pValue->IsNumber() || !m_pValue->ToNumber(number))
            return T{};
        return number;
    }
    CArgumentArray* AsArray() const;
    class CArgumentMap* AsMap() const;

    Strong<CArgument> m_pValue;
};

// New values from a module's plain data (one reference each, the caller's).
CArgument* NewUnsignedValue(uint64_t value);
CArgument* NewVector2DValue(const float* value);
CArgument* NewVector3DValue(const float* value);
CArgument* NewMatrixValue(const float* value);
// Copies a value for storing elsewhere: a clone, or the value itself with a reference added when
// the kind cannot be cloned (functions and script references are shared, not copied).
CArgument* CopyValue(CArgument* value);

} // namespace Tarnwell3D
