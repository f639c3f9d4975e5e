// The scalar and string value kinds: their reads, writes and sizes in the binary value format.
#include "Engine/Arguments.h"

#include "Engine/ArgumentCodec.h"
#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"

namespace Tarnwell3D
{

namespace
{

// The fixed payloads, field by field in the engine's little-endian encoding.
bool ReadPayload(CBinaryReader& reader, bool& value)
{
    return reader.ReadBoolean(value);
}
bool ReadPayload(CBinaryReader& reader, int32_t& value)
{
    return reader.ReadInt32(&value);
}
bool ReadPayload(CBinaryReader& reader, int64_t& value)
{
    return reader.ReadInt64(&value);
}
bool ReadPayload(CBinaryReader& reader, float& value)
{
    return reader.ReadSingle(&value);
}
bool ReadPayload(CBinaryReader& reader, double& value)
{
    return reader.ReadDouble(&value);
}
bool ReadPayload(CBinaryReader& reader, CVector2D& value)
{
    return reader.ReadSingle(&value.x) && reader.ReadSingle(&value.y);
}
bool ReadPayload(CBinaryReader& reader, CVector3D& value)
{
    return reader.ReadSingle(&value.x) && reader.ReadSingle(&value.y) && reader.ReadSingle(&value.z);
}
bool ReadPayload(CBinaryReader& reader, CMatrix4x4& value)
{
    // Reads 16 floats starting at m[0][0], in the order they lie in memory, so the encoding
    // follows the memory layout of m.
    return reader.ReadSingle(&value.m[0][0], 16);
}

bool WritePayload(CBinaryWriter& writer, bool value)
{
    return writer.WriteBoolean(value);
}
bool WritePayload(CBinaryWriter& writer, int32_t value)
{
    return writer.WriteInt32(value);
}
bool WritePayload(CBinaryWriter& writer, int64_t value)
{
    return writer.WriteInt64(value);
}
bool WritePayload(CBinaryWriter& writer, float value)
{
    return writer.WriteSingle(value);
}
bool WritePayload(CBinaryWriter& writer, double value)
{
    return writer.WriteDouble(value);
}
bool WritePayload(CBinaryWriter& writer, const CVector2D& value)
{
    return writer.WriteSingle(value.x) && writer.WriteSingle(value.y);
}
bool WritePayload(CBinaryWriter& writer, const CVector3D& value)
{
    return writer.WriteSingle(value.x) && writer.WriteSingle(value.y) && writer.WriteSingle(value.z);
}
bool WritePayload(CBinaryWriter& writer, const CMatrix4x4& value)
{
    return writer.WriteSingle(&value.m[0][0], 16);
}

// A boolean always takes one byte on the wire. This overload keeps bool away from the sizeof(T)
// template below, whose result for bool is implementation-defined.
size_t GetPayloadSize(bool)
{
    return 1;
}
size_t GetPayloadSize(const CVector2D&)
{
    return 2 * sizeof(float);
}
size_t GetPayloadSize(const CVector3D&)
{
    return 3 * sizeof(float);
}
size_t GetPayloadSize(const CMatrix4x4&)
{
    return 16 * sizeof(float);
}
// Catches the plain numbers, since the exact non-template overloads above win for bool and the
// vector and matrix types: int32_t and float give 4 bytes, int64_t and double give 8.
template <typename T> size_t GetPayloadSize(const T&)
{
    return sizeof(T); // the plain numbers
}

// A counted run of bytes: the 7-bit encoded count, then the bytes.
bool WriteCounted(Stream* stream, const void* data, size_t length)
{
    // A length that IsEncodableCount rejects writes nothing and fails.
    if (!IsEncodableCount(length))
        return false;
    CBinaryWriter writer(stream);
    // The length is narrowed to 32 bits before going to the 7-bit writer, so a length of 5 writes
    // one count byte and then five data bytes. A zero length skips Write, so data may be null for
    // an empty string or vector.
    return writer.Write7BitEncodedInt(static_cast<int>(static_cast<uint32_t>(length))) &&
           (length == 0 || writer.Write(data, length));
}

size_t GetCountedSize(size_t length)
{
    return CBinaryWriter::GetStringSize(length);
}

// Reads a counted run into bytes; the count is checked against what the stream still holds
// before anything is allocated. bytes is only changed on success.
template <typename TContainer> bool ReadCounted(Stream* stream, TContainer& bytes)
{
    CBinaryReader reader(stream);
    size_t length;
    if (!reader.ReadLength(&length))
        return false;
    // Reads into a temporary so a failed or short read leaves the caller's container as it was;
    // the swap below is the only point where bytes changes.
    TContainer read(length, 0);
    // Skips the read for an empty run because &read[0] is not valid on an empty container.
    if (length != 0 && !reader.Read(&read[0], length))
        return false;
    bytes.swap(read);
    return true;
}

} // namespace

template <typename T, eArgumentType TTag> bool CArgumentValue<T, TTag>::Read(Stream* stream)
{
    CBinaryReader reader(stream);
    // Reads into a local so a failed read keeps the old m_Value, as CArgument::Read promises.
    T value;
    if (!ReadPayload(reader, value))
        return false;
    m_Value = value;
    return true;
}

template <typename T, eArgumentType TTag> bool CArgumentValue<T, TTag>::GetSize(size_t& size) const
{
    size = GetPayloadSize(m_Value);
    return true;
}

template <typename T, eArgumentType TTag> bool CArgumentValue<T, TTag>::Write(Stream* stream) const
{
    CBinaryWriter writer(stream);
    return WritePayload(writer, m_Value);
}

// These are the only instantiations, matched by the extern template declarations in Arguments.h; a
// new fixed-size kind must be added in both places or its members will not link.
template class CArgumentValue<bool, ARGUMENT_BOOLEAN>;
template class CArgumentValue<int32_t, ARGUMENT_INTEGER>;
template class CArgumentValue<float, ARGUMENT_FLOAT>;
template class CArgumentValue<int64_t, ARGUMENT_LONGINTEGER>;
template class CArgumentValue<double, ARGUMENT_DOUBLE>;
template class CArgumentValue<CVector2D, ARGUMENT_VECTOR2D>;
template class CArgumentValue<CVector3D, ARGUMENT_VECTOR3D>;
template class CArgumentValue<CMatrix4x4, ARGUMENT_MATRIX4X4>;

CArgumentString::CArgumentString(const char* text, size_t length) : CArgument(ARGUMENT_STRING)
{
    SetString(text, length);
}

void CArgumentString::SetString(const char* text, size_t length)
{
    // A null text clears the string whatever length says.
    if (text)
        m_Text.assign(text, length);
    else
        m_Text.clear();
}

bool CArgumentString::Read(Stream* stream)
{
    return ReadCounted(stream, m_Text);
}

bool CArgumentString::GetSize(size_t& size) const
{
    size = GetCountedSize(m_Text.size());
    // The size is set even when this returns false. The same IsEncodableCount check as in
    // WriteCounted makes GetSize fail exactly when Write would.
    return IsEncodableCount(m_Text.size());
}

bool CArgumentString::Write(Stream* stream) const
{
    return WriteCounted(stream, m_Text.data(), m_Text.size());
}

CArgumentBytes::CArgumentBytes(const uint8_t* data, size_t length) : CArgument(ARGUMENT_BYTES)
{
    // A null pointer leaves the value empty even when length is not zero.
    if (data)
        m_Bytes.assign(data, data + length);
}

bool CArgumentBytes::Read(Stream* stream)
{
    return ReadCounted(stream, m_Bytes);
}

bool CArgumentBytes::GetSize(size_t& size) const
{
    size = GetCountedSize(m_Bytes.size());
    return IsEncodableCount(m_Bytes.size());
}

bool CArgumentBytes::Write(Stream* stream) const
{
    return WriteCounted(stream, m_Bytes.data(), m_Bytes.size());
}

// The protected two-argument constructor lets CArgumentNetObject pass its own tag through this
// class.
CArgumentObject::CArgumentObject(CBaseObject* object) : CArgumentObject(ARGUMENT_OBJECT, object) {}

CArgumentObject::CArgumentObject(uint8_t tag, CBaseObject* object) : CArgument(tag), m_pObject(object) {}

// A plain object reference has no binary form, so Read, GetSize and Write all fail.
bool CArgumentObject::Read(Stream*)
{
    return false;
}

bool CArgumentObject::GetSize(size_t&) const
{
    return false;
}

bool CArgumentObject::Write(Stream*) const
{
    return false;
}

CArgument* CArgumentObject::Clone() const
{
    // The copy shares the same object through a second counted reference, and carries over the
    // resolver.
    CArgument* copy = new CArgumentObject(m_pObject);
    copy->SetResolver(m_pResolver);
    return copy;
}

CArgumentNetObject::CArgumentNetObject(CBaseObject* object, int32_t id, INetObjectResolver* resolver)
    : CArgumentObject(ARGUMENT_NETOBJECT, object), m_iId(id)
{
    // The resolver is set here because the base constructor does not take one.
    m_pResolver = resolver;
}

bool CArgumentNetObject::Read(Stream* stream)
{
    CBinaryReader reader(stream);
    int32_t id;
    if (!reader.ReadInt32(&id))
        return false;
    m_iId = id;
    // A negative id or a missing resolver keeps the id with no object; reading -1, for example,
    // stores -1 and a null reference.
    m_pObject = id >= 0 && m_pResolver ? m_pResolver->FindNetObject(id) : nullptr;
    return true;
}

bool CArgumentNetObject::GetSize(size_t& size) const
{
    size = sizeof(int32_t);
    return true;
}

bool CArgumentNetObject::Write(Stream* stream) const
{
    // Without an object or a resolver, the stored id is written unchanged; otherwise the
    // resolver's current id is used when it has one.
    int32_t id = m_iId;
    if (m_pObject && m_pResolver && !m_pResolver->GetNetObjectId(m_pObject, id))
        id = m_iId; // deleted since: its last id still names it
    CBinaryWriter writer(stream);
    return writer.WriteInt32(id);
}

CArgument* CArgumentNetObject::Clone() const
{
    // The copy keeps the object, the last known id and the resolver.
    return new CArgumentNetObject(m_pObject, m_iId, m_pResolver);
}

CArgumentFunction::CArgumentFunction(CFunction* function, CBaseObject* holder)
    : CArgument(ARGUMENT_FUNCTION), m_pFunction(function), m_pHolder(holder)
{
}

} // namespace Tarnwell3D
