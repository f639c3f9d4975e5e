// Ordered value lists (argument lists and call results): append, access and their binary form.
#include "Engine/ArgumentArray.h"

#include <algorithm>
#include <cstring>

#include "Engine/ArgumentCodec.h"
#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"

namespace Tarnwell3D
{

CArgumentArray::CArgumentArray(size_t reserve) : CArgument(ARGUMENT_ARRAY)
{
    m_Elements.reserve(reserve);
}

CArgumentArray::~CArgumentArray()
{
    Clear();
}

// A null is refused rather than stored, so no element is ever null; otherwise the caller's
// reference becomes the array's.
void CArgumentArray::Append(CArgument* value)
{
    if (GASSERT(value))
        m_Elements.push_back(value);
}

void CArgumentArray::AddNull()
{
    Append(new CArgument(ARGUMENT_NIL));
}

void CArgumentArray::AddUndefined()
{
    Append(new CArgument(ARGUMENT_UNDEFINED));
}

void CArgumentArray::AddBoolean(bool value)
{
    Append(new CArgumentBoolean(value));
}

void CArgumentArray::AddString(const char* text)
{
    AddString(text, text ? strlen(text) : 0);
}

void CArgumentArray::AddString(const char* text, size_t length)
{
    Append(new CArgumentString(text, length));
}

void CArgumentArray::AddNumber(int32_t value)
{
    Append(new CArgumentInteger(value));
}

void CArgumentArray::AddNumber(int64_t value)
{
    Append(new CArgumentLongInteger(value));
}

void CArgumentArray::AddNumber(float value)
{
    Append(new CArgumentFloat(value));
}

void CArgumentArray::AddNumber(double value)
{
    Append(new CArgumentDouble(value));
}

void CArgumentArray::AddVector2D(const CVector2D& value)
{
    Append(new CArgumentVector2D(value));
}

void CArgumentArray::AddVector3D(const CVector3D& value)
{
    Append(new CArgumentVector3D(value));
}

void CArgumentArray::AddBytes(const uint8_t* data, size_t length)
{
    Append(new CArgumentBytes(data, length));
}

void CArgumentArray::AddObject(CBaseObject* object)
{
    // An object that yields no value still takes a slot as ARGUMENT_NIL, so later positions do not
    // shift.
    CArgument* value = object ? object->CreateArgument() : nullptr;
    Append(value ? value : new CArgument(ARGUMENT_NIL));
}

void CArgumentArray::Add(const CArgument* value)
{
    CArgument* copy = value ? value->Clone() : nullptr;
    Append(copy ? copy : new CArgument(ARGUMENT_UNDEFINED));
}

void CArgumentArray::Move(CArgumentArray* target)
{
    // Moving an array into itself returns early and leaves it unchanged.
    if (!GASSERT(target) || target == this)
        return;
    // Pointers move with their references, so no AddRef or Release is needed; clearing this vector
    // gives up ownership without releasing anything.
    target->m_Elements.insert(target->m_Elements.end(), m_Elements.begin(), m_Elements.end());
    m_Elements.clear();
}

void CArgumentArray::Clear()
{
    if (m_Elements.empty())
        return;
    std::vector<CArgument*> elements;
    elements.swap(m_Elements); // a release may reach code that looks at this array
    for (CArgument* element : elements)
        element->Release();
    // Only when no release appended new elements is the emptied vector, with its capacity, swapped
    // back; otherwise the new elements stay and the old storage is dropped.
    if (m_Elements.empty()) // keep the storage for the next use (binding frames reuse arrays)
    {
        elements.clear();
        m_Elements.swap(elements);
    }
}

CArgument* CArgumentArray::GetAt(size_t index) const
{
    if (!GASSERT(index < m_Elements.size()))
        return nullptr;
    return m_Elements[index];
}

bool CArgumentArray::Read(Stream* stream)
{
    // The guard counts this level for the whole read, so nested arrays and maps read through
    // ReadContainedValue add their own levels on top.
    CArgumentDepthGuard depth;
    if (depth.IsTooDeep())
        return false;
    CBinaryReader reader(stream);
    uint8_t count;
    if (!reader.ReadUInt8(&count))
        return false;
    // Clearing only after the count byte is read leaves the old contents when the stream is
    // already exhausted.
    Clear();
    // A count of 200 with 3 bytes left reserves only 3 slots.
    m_Elements.reserve(std::min<size_t>(count, reader.GetRemaining())); // each element takes a byte at least
    for (unsigned position = 1; position <= count; ++position)
    {
        uint8_t tag;
        if (!reader.ReadUInt8(&tag))
            return false;
        bool created;
        CArgument* value = ReadContainedValue(tag, m_pResolver, stream, created);
        if (!created)
            Context::LogWarn("CArgument::Create(%s) - Failed. (Argument %u of %u)", GetArgumentTypeName(tag), position,
                             static_cast<unsigned>(count));
        // Returning false here keeps the elements read so far in the array.
        if (!value)
            return false;
        m_Elements.push_back(value);
    }
    return true;
}

bool CArgumentArray::GetSize(size_t& size) const
{
    if (m_Elements.size() > kMaxEncodedCount)
        return false;
    // One count byte, then a tag byte and the payload per element; payloads of 4 and 9 give 1 + 5
    // + 10 = 16, and an element whose size fails adds only its tag byte.
    size = 1;
    for (const CArgument* element : m_Elements)
    {
        size_t elementSize = 0;
        size += 1 + (element->GetSize(elementSize) ? elementSize : 0);
    }
    return true;
}

bool CArgumentArray::Write(Stream* stream) const
{
    if (m_Elements.size() > kMaxEncodedCount)
        return false;
    CBinaryWriter writer(stream);
    // The check above keeps the count within one byte.
    if (!writer.WriteUInt8(static_cast<uint8_t>(m_Elements.size())))
        return false;
    for (const CArgument* element : m_Elements)
    {
        if (!writer.WriteUInt8(element->GetType()) || !element->Write(stream))
            return false;
    }
    return true;
}

CArgument* CArgumentArray::Clone() const
{
    // Add clones each element, so kinds that cannot be cloned become ARGUMENT_UNDEFINED in the
    // copy.
    CArgumentArray* copy = new CArgumentArray(m_Elements.size());
    copy->m_pResolver = m_pResolver;
    for (const CArgument* element : m_Elements)
        copy->Add(element);
    return copy;
}

} // namespace Tarnwell3D
