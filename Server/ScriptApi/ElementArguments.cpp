// Reading element names and data entries out of script calls, and the wire-size arithmetic that
// keeps every element's data within what its create record can carry.
#include "Server/ScriptApi/ElementArguments.h"

#include <cstring>

using namespace Tarnwell3D;

namespace ElementArguments
{
namespace
{
// A string as the binary writer puts it: a base-128 length, then the bytes.
size_t StringWireSize(size_t Length)
{
    size_t Prefix = 1;
    for (size_t Rest = Length >> 7; Rest != 0; Rest >>= 7)
        ++Prefix;
    return Prefix + Length;
}

// Key, kind tag and payload of one entry; values that never leave the server count nothing.
size_t EntryWireSize(size_t KeyLength, const CArgument* pValue)
{
    size_t Size = 0;
    if (pValue != nullptr && !pValue->GetSize(Size))
        return 0;
    return StringWireSize(KeyLength) + 1 + Size;
}
} // namespace

bool ReadName(CNativeState* pState, size_t Index, const char** ppszName)
{
    *ppszName = nullptr;
    if (pState->IsNull(Index))
        return true;
    size_t Length = 0;
    const char* pszName = pState->CheckString(Index, &Length);
    if (pszName == nullptr)
        return false;
    if (Length > kMaxNameLength)
        return pState->Error("name is too long (%zu bytes, at most %zu)", Length, kMaxNameLength);
    *ppszName = pszName;
    return true;
}

bool ReadDataEntry(CNativeState* pState, const CArgumentMap& Data, const char** ppszKey, const CArgument** ppValue)
{
    size_t KeyLength = 0;
    const char* pszKey = pState->CheckString(0, &KeyLength);
    if (pszKey == nullptr)
        return false;
    if (KeyLength > kMaxDataKeyLength || strlen(pszKey) != KeyLength)
        return pState->Error("data key must be text of at most %zu bytes", kMaxDataKeyLength);
    const CArgument* pValue = pState->IsNull(1) ? nullptr : pState->GetArgument(1);
    size_t Total = 2 + EntryWireSize(KeyLength, pValue);
    for (const auto& Entry : Data)
        if (Entry.first != pszKey)
            Total += EntryWireSize(Entry.first.size(), Entry.second);
    if (Total > kMaxDataBytes)
        return pState->Error("data is too large (%zu bytes with this value, at most %zu)", Total, kMaxDataBytes);
    *ppszKey = pszKey;
    *ppValue = pValue;
    return true;
}
} // namespace ElementArguments
