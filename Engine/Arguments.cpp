// The base value: kind tags, conversions between kinds, copies and the dispatch of the binary form.
#include "Engine/Arguments.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"
#include "Engine/NumberConversion.h"

namespace Tarnwell3D
{

// Indexed by tag, so the order must match the values of eArgumentType, with one entry for each of
// the ARGUMENT_TYPE_COUNT tags.
const char* const g_rgpszArgumentTypes[ARGUMENT_TYPE_COUNT] = {
    "ARGUMENT_NIL",         "ARGUMENT_BOOLEAN",   "ARGUMENT_STRING",    "ARGUMENT_TABLE",    "ARGUMENT_INTEGER",
    "ARGUMENT_FLOAT",       "ARGUMENT_NETOBJECT", "ARGUMENT_OBJECT",    "ARGUMENT_VECTOR2D", "ARGUMENT_VECTOR3D",
    "ARGUMENT_VECTOR4D",    "ARGUMENT_MATRIX4X4", "ARGUMENT_UNDEFINED", "ARGUMENT_LUAREF",   "ARGUMENT_JSVALUE",
    "ARGUMENT_LONGINTEGER", "ARGUMENT_DOUBLE",    "ARGUMENT_ARRAY",     "ARGUMENT_MAP",      "ARGUMENT_FUNCTION",
    "ARGUMENT_SQREF",       "ARGUMENT_BYTES",
};

// Scripts see both integer widths as "integer" and both floating widths as "number", so these
// names do not tell ARGUMENT_INTEGER from ARGUMENT_LONGINTEGER.
const char* const g_rgpszArgumentTypeNames[ARGUMENT_TYPE_COUNT] = {
    "null",     "boolean",  "string",   "table",     "integer",   "number", "element", "instance",
    "Vector2D", "Vector3D", "Vector4D", "Matrix4x4", "undefined", "luaref", "jsvalue", "integer",
    "number",   "array",    "map",      "function",  "sqref",     "bytes",
};

const char* GetArgumentTypeName(unsigned tag)
{
    // A tag at or past ARGUMENT_TYPE_COUNT gets the fixed fallback name instead of an index beyond
    // the table.
    return tag < ARGUMENT_TYPE_COUNT ? g_rgpszArgumentTypes[tag] : "ARGUMENT_UNKNOWN";
}

const char* GetArgumentScriptTypeName(unsigned tag)
{
    return tag < ARGUMENT_TYPE_COUNT ? g_rgpszArgumentTypeNames[tag] : "unknown";
}

CArgument::CArgument(uint8_t tag) : m_Type(tag) {}

CArgument* CArgument::Create(uint8_t tag)
{
    // Any tag not listed below returns null, so a reader that builds a value from a tag taken from
    // a stream must check for null before calling Read.
    switch (tag)
    {
    // Nil and undefined are both the base class itself, told apart only by the tag they carry.
    case ARGUMENT_NIL:
    case ARGUMENT_UNDEFINED:
        return new CArgument(tag);
    case ARGUMENT_BOOLEAN:
        return new CArgumentBoolean();
    case ARGUMENT_STRING:
        return new CArgumentString();
    case ARGUMENT_INTEGER:
        return new CArgumentInteger();
    case ARGUMENT_FLOAT:
        return new CArgumentFloat();
    case ARGUMENT_VECTOR2D:
        return new CArgumentVector2D();
    case ARGUMENT_VECTOR3D:
        return new CArgumentVector3D();
    case ARGUMENT_MATRIX4X4:
        return new CArgumentMatrix4x4();
    case ARGUMENT_LONGINTEGER:
        return new CArgumentLongInteger();
    case ARGUMENT_DOUBLE:
        return new CArgumentDouble();
    case ARGUMENT_ARRAY:
        return new CArgumentArray();
    case ARGUMENT_MAP:
        return new CArgumentMap();
    case ARGUMENT_FUNCTION:
        return new CArgumentFunction();
    case ARGUMENT_BYTES:
        return new CArgumentBytes();
    default:
        return nullptr;
    }
}

template <typename T> bool CArgument::GetNumber(T& value) const
{
    // The tag picks the class to cast to. For example, a double 3.9 read as int32_t gives 3
    // through ConvertFloating.
    switch (m_Type)
    {
    case ARGUMENT_INTEGER:
        value = ConvertInteger<T>(static_cast<const CArgumentInteger*>(this)->GetValue());
        return true;
    case ARGUMENT_LONGINTEGER:
        value = ConvertInteger<T>(static_cast<const CArgumentLongInteger*>(this)->GetValue());
        return true;
    case ARGUMENT_FLOAT:
        value = ConvertFloating<T>(static_cast<const CArgumentFloat*>(this)->GetValue());
        return true;
    case ARGUMENT_DOUBLE:
        value = ConvertFloating<T>(static_cast<const CArgumentDouble*>(this)->GetValue());
        return true;
    default:
        // A kind that is not a number asserts and returns false, leaving value unchanged.
        GASSERT(IsNumber());
        return false;
    }
}

bool CArgument::ToNumber(int32_t& value) const
{
    // Each overload instantiates GetNumber for its own type here, so the template needs no
    // definition in the header.
    return GetNumber(value);
}

bool CArgument::ToNumber(uint32_t& value) const
{
    return GetNumber(value);
}

bool CArgument::ToNumber(int64_t& value) const
{
    return GetNumber(value);
}

bool CArgument::ToNumber(uint64_t& value) const
{
    return GetNumber(value);
}

bool CArgument::ToNumber(float& value) const
{
    return GetNumber(value);
}

bool CArgument::ToNumber(double& value) const
{
    return GetNumber(value);
}

bool CArgument::ToBoolean() const
{
    // On the wrong kind the false result cannot be told apart from a stored false.
    if (!GASSERT(IsBoolean()))
        return false;
    return static_cast<const CArgumentBoolean*>(this)->GetValue();
}

const char* CArgument::ToString(size_t* length) const
{
    if (!GASSERT(IsString()))
        return nullptr;
    const std::string& text = static_cast<const CArgumentString*>(this)->GetString();
    // length is optional; without it the caller sees the text only up to its first zero byte.
    if (length)
        *length = text.size();
    return text.c_str();
}

bool CArgument::ToVector2D(CVector2D& value) const
{
    if (!GASSERT(IsVector2D()))
        return false;
    value = static_cast<const CArgumentVector2D*>(this)->GetValue();
    return true;
}

bool CArgument::ToVector3D(CVector3D& value) const
{
    if (!GASSERT(IsVector3D()))
        return false;
    value = static_cast<const CArgumentVector3D*>(this)->GetValue();
    return true;
}

bool CArgument::ToMatrix4x4(CMatrix4x4& value) const
{
    if (!GASSERT(IsMatrix4x4()))
        return false;
    value = static_cast<const CArgumentMatrix4x4*>(this)->GetValue();
    return true;
}

CBaseObject* CArgument::ToObject() const
{
    if (!GASSERT(IsObject()))
        return nullptr;
    return static_cast<const CArgumentObject*>(this)->GetObject();
}

CFunction* CArgument::ToFunction() const
{
    if (!GASSERT(IsFunction()))
        return nullptr;
    return static_cast<const CArgumentFunction*>(this)->GetFunction();
}

// Nil and undefined have an empty payload: reading consumes nothing, the size is 0 and writing
// adds nothing, so the tag alone encodes them.
bool CArgument::Read(Stream*)
{
    return true;
}

bool CArgument::GetSize(size_t& size) const
{
    size = 0;
    return true;
}

bool CArgument::Write(Stream*) const
{
    return true;
}

CArgument* CArgument::Clone() const
{
    // Only nil and undefined can be copied here. Any other class that does not override Clone,
    // such as a script reference holder, gets null.
    if (!IsNull())
        return nullptr;
    CArgument* copy = new CArgument(m_Type);
    // The copy keeps the original's resolution context.
    copy->m_pResolver = m_pResolver;
    return copy;
}

CArgument* CBaseObject::CreateArgument()
{
    // Wraps this object in a new ARGUMENT_OBJECT value with one reference, owned by the caller.
    return new CArgumentObject(this);
}

} // namespace Tarnwell3D
