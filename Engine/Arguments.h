// CArgument: the one variant value of the system (script values, native call arguments, event,
// command and network-event arguments, element data), with its kind tags, conversions, copies
// and binary encoding (the same on the wire and in files). Values are shared by atomic reference
// count and may be released on any thread; payloads and containers are not synchronised, so one
// thread at a time builds or reads a value. Containers: ArgumentArray.h and ArgumentMap.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/ArgumentAllocator.h"
#include "Engine/Mathematics/Matrix4x4.h"
#include "Engine/Mathematics/Vector2D.h"
#include "Engine/Mathematics/Vector3D.h"
#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class Stream;
class CFunction;

// The kind tags; their values are fixed by the encoding. 3 and 10 are reserved (never created).
enum eArgumentType : uint8_t
{
    ARGUMENT_NIL = 0,
    ARGUMENT_BOOLEAN = 1,
    ARGUMENT_STRING = 2,
    ARGUMENT_TABLE = 3,
    ARGUMENT_INTEGER = 4,
    ARGUMENT_FLOAT = 5,
    ARGUMENT_NETOBJECT = 6,
    ARGUMENT_OBJECT = 7,
    ARGUMENT_VECTOR2D = 8,
    ARGUMENT_VECTOR3D = 9,
    ARGUMENT_VECTOR4D = 10,
    ARGUMENT_MATRIX4X4 = 11,
    ARGUMENT_UNDEFINED = 12,
    ARGUMENT_LUAREF = 13,
    ARGUMENT_JSVALUE = 14,
    ARGUMENT_LONGINTEGER = 15,
    ARGUMENT_DOUBLE = 16,
    ARGUMENT_ARRAY = 17,
    ARGUMENT_MAP = 18,
    ARGUMENT_FUNCTION = 19,
    ARGUMENT_SQREF = 20,
    ARGUMENT_BYTES = 21,
};
constexpr unsigned ARGUMENT_TYPE_COUNT = 22;

// Kind names by tag ("ARGUMENT_NIL"...), for diagnostics, and the names scripts see ("null"...).
extern const char* const g_rgpszArgumentTypes[ARGUMENT_TYPE_COUNT];
extern const char* const g_rgpszArgumentTypeNames[ARGUMENT_TYPE_COUNT];
// Safe lookups for any tag: "ARGUMENT_UNKNOWN" and "unknown" beyond the tables.
const char* GetArgumentTypeName(unsigned tag);
const char* GetArgumentScriptTypeName(unsigned tag);

// Turns networked object ids into objects and back. The object manager that owns the ids
// implements it and is the resolution context that containers hand down to their elements.
class INetObjectResolver
{
public:
    virtual ~INetObjectResolver() = default;
    // The live object with this id, or null. The result is borrowed.
    virtual CBaseObject* FindNetObject(int32_t id) = 0;
    // Stores the object's current id; false when it has none (it was deleted).
    virtual bool GetNetObjectId(CBaseObject* object, int32_t& id) = 0;
};

// The base class carries null (ARGUMENT_NIL) and undefined (ARGUMENT_UNDEFINED) itself, and the
// script-engine holders (Lua, JavaScript, Squirrel references) derive from it with their tag.
class CArgument : public CRefCounted
{
public:
    // A new value has one reference, owned by its creator.
    explicit CArgument(uint8_t tag = ARGUMENT_NIL);

    // Values of every class come from the argument allocator; the virtual destructor hands the
    // delete the most derived class's size.
    static void* operator new(size_t size) { return AllocateArgument(size); }
    static void operator delete(void* block, size_t size) { FreeArgument(block, size); }

    // An empty value of the kind (false, 0, "", empty container, no function) with one reference;
    // null for tags that no class can be built from here: 3, 6, 7, 10, 13, 14, 20 and above 21.
    static CArgument* Create(uint8_t tag);

    uint8_t GetType() const { return m_Type; }
    const char* GetTypeName() const { return GetArgumentTypeName(m_Type); }

    bool IsNull() const { return m_Type == ARGUMENT_NIL || m_Type == ARGUMENT_UNDEFINED; }
    bool IsBoolean() const { return m_Type == ARGUMENT_BOOLEAN; }
    bool IsString() const { return m_Type == ARGUMENT_STRING; }
    bool IsNumber() const
    {
        return m_Type == ARGUMENT_INTEGER || m_Type == ARGUMENT_FLOAT || m_Type == ARGUMENT_LONGINTEGER ||
               m_Type == ARGUMENT_DOUBLE;
    }
    bool IsObject() const { return m_Type == ARGUMENT_NETOBJECT || m_Type == ARGUMENT_OBJECT; }
    bool IsVector2D() const { return m_Type == ARGUMENT_VECTOR2D; }
    bool IsVector3D() const { return m_Type == ARGUMENT_VECTOR3D; }
    bool IsVector4D() const { return m_Type == ARGUMENT_VECTOR4D; }
    bool IsMatrix4x4() const { return m_Type == ARGUMENT_MATRIX4X4; }
    bool IsArray() const { return m_Type == ARGUMENT_ARRAY; }
    bool IsDictionary() const { return m_Type == ARGUMENT_MAP; }
    bool IsFunction() const { return m_Type == ARGUMENT_FUNCTION; }

    // Accessors. Each asserts its kind; on the wrong kind it returns false (or null) and leaves
    // the output untouched.
    bool ToBoolean() const;
    // The zero-terminated text (it may hold zero bytes: *length bounds it); valid until the
    // value changes or dies.
    const char* ToString(size_t* length = nullptr) const;
    // Ordinary numeric conversion: integers sign-extend or are cut to 32 bits, floating values
    // truncate toward zero. NaN gives 0 and values out of the target's range saturate.
    bool ToNumber(int32_t& value) const;
    bool ToNumber(uint32_t& value) const;
    bool ToNumber(int64_t& value) const;
    bool ToNumber(uint64_t& value) const;
    bool ToNumber(float& value) const;
    bool ToNumber(double& value) const;
    bool ToVector2D(CVector2D& value) const;
    bool ToVector3D(CVector3D& value) const;
    bool ToMatrix4x4(CMatrix4x4& value) const;
    // The referenced object (borrowed), or null.
    CBaseObject* ToObject() const;
    // The referenced function (borrowed), or null.
    CFunction* ToFunction() const;

    // The resolution context handed down by containers; borrowed, it must outlive the value.
    INetObjectResolver* GetResolver() const { return m_pResolver; }
    void SetResolver(INetObjectResolver* resolver) { m_pResolver = resolver; }

    // Replaces the payload with one read from the stream. On failure the value keeps its old
    // payload, except that a container keeps the elements read before the failure.
    virtual bool Read(Stream* stream);
    // The encoded payload size in bytes, without the tag byte; false when it has no encoding.
    virtual bool GetSize(size_t& size) const;
    // Writes the payload (not the tag). On failure, what was written stays in the stream.
    virtual bool Write(Stream* stream) const;
    // A new independent value with one reference, or null when the kind cannot be copied.
    virtual CArgument* Clone() const;

protected:
    INetObjectResolver* m_pResolver = nullptr;
    const uint8_t m_Type;

private:
    template <typename T> bool GetNumber(T& value) const;
};

// A payload of fixed size: booleans, numbers, vectors and the matrix, encoded as little-endian
// fields in order.
template <typename T, eArgumentType TTag> class CArgumentValue : public CArgument
{
public:
    explicit CArgumentValue(const T& value = T()) : CArgument(TTag), m_Value(value) {}

    const T& GetValue() const { return m_Value; }
    void SetValue(const T& value) { m_Value = value; }

    bool Read(Stream* stream) override;
    bool GetSize(size_t& size) const override;
    bool Write(Stream* stream) const override;
    CArgument* Clone() const override { return new CArgumentValue(m_Value); }

private:
    T m_Value;
};

extern template class CArgumentValue<bool, ARGUMENT_BOOLEAN>;
extern template class CArgumentValue<int32_t, ARGUMENT_INTEGER>;
extern template class CArgumentValue<float, ARGUMENT_FLOAT>;
extern template class CArgumentValue<int64_t, ARGUMENT_LONGINTEGER>;
extern template class CArgumentValue<double, ARGUMENT_DOUBLE>;
extern template class CArgumentValue<CVector2D, ARGUMENT_VECTOR2D>;
extern template class CArgumentValue<CVector3D, ARGUMENT_VECTOR3D>;
extern template class CArgumentValue<CMatrix4x4, ARGUMENT_MATRIX4X4>;

using CArgumentBoolean = CArgumentValue<bool, ARGUMENT_BOOLEAN>;
using CArgumentInteger = CArgumentValue<int32_t, ARGUMENT_INTEGER>;
using CArgumentFloat = CArgumentValue<float, ARGUMENT_FLOAT>;
using CArgumentLongInteger = CArgumentValue<int64_t, ARGUMENT_LONGINTEGER>;
using CArgumentDouble = CArgumentValue<double, ARGUMENT_DOUBLE>;
using CArgumentVector2D = CArgumentValue<CVector2D, ARGUMENT_VECTOR2D>;
using CArgumentVector3D = CArgumentValue<CVector3D, ARGUMENT_VECTOR3D>;
using CArgumentMatrix4x4 = CArgumentValue<CMatrix4x4, ARGUMENT_MATRIX4X4>;

// UTF-8 text that may hold zero bytes; its length, not the terminator, bounds it.
class CArgumentString : public CArgument
{
public:
    CArgumentString() : CArgument(ARGUMENT_STRING) {}
    CArgumentString(const char* text, size_t length);

    // Replaces the text with a copy of length bytes of text (null copies nothing).
    void SetString(const char* text, size_t length);
    const std::string& GetString() const { return m_Text; }

    bool Read(Stream* stream) override;
    bool GetSize(size_t& size) const override;
    bool Write(Stream* stream) const override;
    CArgument* Clone() const override { return new CArgumentString(m_Text.data(), m_Text.size()); }

private:
    std::string m_Text;
};

class CArgumentBytes : public CArgument
{
public:
    CArgumentBytes() : CArgument(ARGUMENT_BYTES) {}
    // Copies the bytes.
    CArgumentBytes(const uint8_t* data, size_t length);

    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }

    bool Read(Stream* stream) override;
    bool GetSize(size_t& size) const override;
    bool Write(Stream* stream) const override;
    CArgument* Clone() const override { return new CArgumentBytes(m_Bytes.data(), m_Bytes.size()); }

private:
    std::vector<uint8_t> m_Bytes;
};

// A counted reference to a native object (possibly null). It has no encoding: Read, GetSize and
// Write fail.
class CArgumentObject : public CArgument
{
public:
    explicit CArgumentObject(CBaseObject* object);

    CBaseObject* GetObject() const { return m_pObject; }

    bool Read(Stream* stream) override;
    bool GetSize(size_t& size) const override;
    bool Write(Stream* stream) const override;
    CArgument* Clone() const override;

protected:
    CArgumentObject(uint8_t tag, CBaseObject* object);

    Strong<CBaseObject> m_pObject;
};

// A networked object, named on the wire by its id. The reference may be null while the id is
// still known (the object was deleted, or no resolver knew the id).
class CArgumentNetObject : public CArgumentObject
{
public:
    CArgumentNetObject(CBaseObject* object, int32_t id, INetObjectResolver* resolver);

    int32_t GetId() const { return m_iId; }

    // Reads the id and, when it is not negative and a resolver is set, references its object.
    bool Read(Stream* stream) override;
    bool GetSize(size_t& size) const override;
    // The object's current id when the resolver still knows it, else the stored id.
    bool Write(Stream* stream) const override;
    CArgument* Clone() const override;

private:
    int32_t m_iId;
};

// A counted reference to a script function; it writes nothing. The function is held through its
// CBaseObject base, which keeps this header free of the scripting facade.
class CArgumentFunction : public CArgument
{
public:
    CArgumentFunction() : CArgument(ARGUMENT_FUNCTION) {}
    // TFunction is CFunction or a class derived from it.
    template <typename TFunction>
    explicit CArgumentFunction(TFunction* function) : CArgumentFunction(function, function)
    {
    }

    CFunction* GetFunction() const { return m_pFunction; }
    CArgument* Clone() const override { return new CArgumentFunction(m_pFunction, m_pHolder); }

private:
    CArgumentFunction(CFunction* function, CBaseObject* holder);

    CFunction* m_pFunction = nullptr; // the typed view of m_pHolder
    Strong<CBaseObject> m_pHolder;
};

} // namespace Tarnwell3D
