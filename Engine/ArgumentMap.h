// CArgumentMap: values keyed by byte strings, in no particular order. The map owns one reference
// per value and never holds a null value. Not synchronised: one thread at a time.
#pragma once

#include <string>
#include <unordered_map>

#include "Engine/Arguments.h"

namespace Tarnwell3D
{

class CArgumentMap : public CArgument
{
public:
    using tEntries = std::unordered_map<std::string, CArgument*>;

    explicit CArgumentMap(size_t buckets = 1);
    ~CArgumentMap() override;

    // Takes over the caller's reference to value (not null). A different value already under the
    // key is released first; setting the value the key already holds changes nothing.
    void Set(const char* key, CArgument* value);
    void Set(const std::string& key, CArgument* value);
    // The value under key (borrowed), or null.
    CArgument* Get(const char* key) const;
    // Releases the value under key; false when the key was not there.
    bool Remove(const char* key);
    void Clear();

    size_t GetCount() const { return m_Entries.size(); }
    tEntries::const_iterator begin() const { return m_Entries.begin(); }
    tEntries::const_iterator end() const { return m_Entries.end(); }

    // The 7-bit encoded entry count, then per entry: tag, key (count and bytes), payload. A
    // repeated key keeps the last value. A map nested more than kMaxArgumentDepth containers deep
    // fails.
    bool Read(Stream* stream) override;
    bool GetSize(size_t& size) const override;
    bool Write(Stream* stream) const override;
    CArgument* Clone() const override;

private:
    tEntries m_Entries;
};

} // namespace Tarnwell3D
