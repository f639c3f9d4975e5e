// CLogQueue: log lines handed from any thread to one reader.
#include "Engine/LogQueue.h"

namespace Tarnwell3D
{

void CLogQueue::OnLogLine(eLogType type, const char* text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Lines.size() >= kMaxLines)
    {
        m_Lines.erase(m_Lines.begin()); // rare: only when nobody takes the lines for a long while
        ++m_Dropped;
    }
    m_Lines.emplace_back(type, text ? text : "");
}

std::vector<CLogQueue::Line> CLogQueue::Take(size_t& dropped)
{
    std::vector<Line> lines;
    std::lock_guard<std::mutex> lock(m_Mutex);
    lines.swap(m_Lines);
    dropped = m_Dropped;
    m_Dropped = 0;
    return lines;
}

} // namespace Tarnwell3D
