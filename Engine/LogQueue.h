// CLogQueue: a log tap that keeps the lines logged since the last Take(), for a reader on the main
// thread (the remote console streams them to the web console). Lines may arrive from any thread;
// at most kMaxLines wait, older ones are dropped and counted.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Engine/LogTap.h"

namespace Tarnwell3D
{

class CLogQueue : public ILogTap
{
public:
    static constexpr size_t kMaxLines = 2000;
    using Line = std::pair<eLogType, std::string>;

    void OnLogLine(eLogType type, const char* text) override;
    // The waiting lines, oldest first; the queue is empty afterwards. Dropped tells how many were
    // lost to the limit since the last call.
    std::vector<Line> Take(size_t& dropped);

private:
    std::mutex m_Mutex;
    std::vector<Line> m_Lines;
    size_t m_Dropped = 0;
};

} // namespace Tarnwell3D
