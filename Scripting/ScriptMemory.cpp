// What one environment's scripts hold against the script memory budget.
#include "Scripting/ScriptMemory.h"

namespace Tarnwell3D
{

bool CScriptMemoryAccount::Charge(size_t bytes, size_t limitBytes)
{
    if (limitBytes != 0 && (bytes > limitBytes || m_Used > limitBytes - bytes))
    {
        m_bExceeded = true;
        return false;
    }
    m_Used += bytes;
    return true;
}

void CScriptMemoryAccount::Refund(size_t bytes)
{
    m_Used = bytes < m_Used ? m_Used - bytes : 0;
    if (m_bClosed && m_Used == 0)
        delete this;
}

void CScriptMemoryAccount::Close()
{
    m_bClosed = true;
    if (m_Used == 0)
        delete this;
}

} // namespace Tarnwell3D
