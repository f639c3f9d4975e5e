// The script constant table and the reading of constant headers into it.
#include "Engine/DefineHandlers.h"

#include "Engine/Context.h"
#include "Engine/SourceCodeParser.h"

namespace Tarnwell3D
{

void CDefineHandlers::Define(const char* name, int value)
{
    m_Defines.push_back({name, false, static_cast<int32_t>(value)});
}

void CDefineHandlers::Define(const char* name, unsigned value)
{
    // The value keeps its 32 bits and is flagged unsigned, so 0xFFFFFFFF is stored as -1 and reads
    // back as 4294967295 where the flag is honoured.
    m_Defines.push_back({name, true, static_cast<int32_t>(value)});
}

bool CDefineHandlers::Process(Stream* source, const char* fileName)
{
    CSourceCodeParser parser;
    // The parser is handed this table; enumerators it appended before an error stay in it.
    if (parser.Assemble(source, fileName, this))
        return true;
    // The message goes through "%s", so its control characters are escaped rather than read as
    // format.
    Context::LogError("%s", parser.GetErrorMessage().c_str());
    return false;
}

const CDefineHandlers::tDefine* CDefineHandlers::Find(const char* name) const
{
    // A linear scan in definition order, so an earlier duplicate name shadows later ones.
    for (const tDefine& define : m_Defines)
    {
        if (define.m_Name == name)
            return &define;
    }
    return nullptr;
}

} // namespace Tarnwell3D
