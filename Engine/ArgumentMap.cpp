// Values keyed by byte strings: lookup, insertion and their binary form.
#include "Engine/ArgumentMap.h"

#include <algorithm>

#include "Engine/ArgumentCodec.h"
#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"

namespace Tarnwell3D
{

// A bucket count of 0 is raised to 1.
CArgumentMap::CArgumentMap(size_t buckets) : CArgument(ARGUMENT_MAP), m_Entries(buckets != 0 ? buckets : 1) {}

CArgumentMap::~CArgumentMap()
{
    Clear();
}

void CArgumentMap::Set(const char* key, CArgument* value)
{
    if (GASSERT(key))
        Set(std::string(key), value);
}

void CArgumentMap::Set(const std::string& key, CArgument* value)
{
    if (!GASSERT(value))
        return;
    // A new key stores the caller's reference; an existing key swaps in the new value and releases
    // the old one.
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
    {
        m_Entries.emplace(key, value);
        return;
    }
    CArgument* previous = found->second;
    // The new value is in place before the old one is released, so code reached through that
    // release sees the map already updated.
    found->second = value;
    previous->Release(); // the same value: the map still holds the caller's reference
}

CArgument* CArgumentMap::Get(const char* key) const
{
    if (!key)
        return nullptr;
    auto found = m_Entries.find(key);
    return found == m_Entries.end() ? nullptr : found->second;
}

bool CArgumentMap::Remove(const char* key)
{
    // A null key, like an absent one, reports false.
    auto found = key ? m_Entries.find(key) : m_Entries.end();
    if (found == m_Entries.end())
        return false;
    CArgument* value = found->second;
    // Erasing before releasing keeps the entry out of sight of code the release may reach.
    m_Entries.erase(found);
    value->Release();
    return true;
}

void CArgumentMap::Clear()
{
    tEntries entries;
    entries.swap(m_Entries); // a release may reach code that looks at this map
    for (auto& entry : entries)
        entry.second->Release();
}

bool CArgumentMap::Read(Stream* stream)
{
    // The guard counts this level for the whole read, including values nested inside the entries.
    CArgumentDepthGuard depth;
    if (depth.IsTooDeep())
        return false;
    CBinaryReader reader(stream);
    size_t count;
    if (!reader.ReadLength(&count)) // never more entries than bytes left
        return false;
    // Clearing only after the count is read leaves the old contents when the count cannot be read.
    Clear();
    // A count of 1000 with 100 bytes left reserves only 50 buckets.
    m_Entries.reserve(std::min(count, reader.GetRemaining() / 2)); // an entry takes two bytes at least
    for (size_t position = 0; position < count; ++position)
    {
        uint8_t tag;
        size_t keyLength;
        if (!reader.ReadUInt8(&tag) || !reader.ReadLength(&keyLength))
            return false;
        // The key is read at exactly its stated length, so zero bytes inside it are kept.
        std::string key(keyLength, '\0');
        if (keyLength != 0 && !reader.Read(&key[0], keyLength))
            return false;
        bool created;
        CArgument* value = ReadContainedValue(tag, m_pResolver, stream, created);
        if (!created)
            Context::LogWarn("CArgument::Create(%s) - Failed", GetArgumentTypeName(tag));
        if (!value)
            return false;
        // A key repeated in the stream replaces its earlier value, so the map may end with fewer
        // entries than count.
        Set(key, value);
    }
    return true;
}

bool CArgumentMap::GetSize(size_t& size) const
{
    // The size is the 7-bit count, then per entry a tag byte, the key's string size and the
    // payload; an entry whose payload size fails adds no payload bytes.
    size = CBinaryWriter::Get7BitEncodedIntSize(static_cast<int>(m_Entries.size()));
    for (const auto& entry : m_Entries)
    {
        size_t valueSize = 0;
        size +=
            1 + CBinaryWriter::GetStringSize(entry.first.size()) + (entry.second->GetSize(valueSize) ? valueSize : 0);
    }
    // The size is still filled in when the count is too large; only the result reports the
    // failure.
    return IsEncodableCount(m_Entries.size());
}

bool CArgumentMap::Write(Stream* stream) const
{
    if (!IsEncodableCount(m_Entries.size()))
        return false;
    CBinaryWriter writer(stream);
    if (!writer.Write7BitEncodedInt(static_cast<int>(static_cast<uint32_t>(m_Entries.size()))))
        return false;
    for (const auto& entry : m_Entries)
    {
        // Entries go out as tag, key and payload, matching Read, in the hash table's iteration
        // order rather than insertion order.
        if (!writer.WriteUInt8(entry.second->GetType()) ||
            !writer.WriteString(entry.first.data(), entry.first.size()) || !entry.second->Write(stream))
            return false;
    }
    return true;
}

CArgument* CArgumentMap::Clone() const
{
    CArgumentMap* copy = new CArgumentMap(m_Entries.size());
    copy->m_pResolver = m_pResolver;
    for (const auto& entry : m_Entries)
    {
        // Unlike CopyValue, a value that cannot be cloned is not shared here but becomes
        // ARGUMENT_UNDEFINED in the copy.
        CArgument* value = entry.second->Clone();
        copy->Set(entry.first, value ? value : new CArgument(ARGUMENT_UNDEFINED));
    }
    return copy;
}

} // namespace Tarnwell3D
