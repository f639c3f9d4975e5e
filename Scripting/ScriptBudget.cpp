// The shared clock of script calls.
#include "Scripting/ScriptBudget.h"

namespace Tarnwell3D
{

void CScriptBudget::Enter()
{
    if (m_Depth++ == 0)
        m_Deadline = Clock::now() + std::chrono::milliseconds(m_TimeoutMs);
}

void CScriptBudget::Leave()
{
    if (m_Depth > 0)
        --m_Depth;
}

bool CScriptBudget::Expired() const
{
    return m_TimeoutMs != 0 && m_Depth > 0 && Clock::now() >= m_Deadline;
}

} // namespace Tarnwell3D
