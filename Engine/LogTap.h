// ILogTap: one process-wide observer of the log. Every line the Context's log calls write is also
// handed to the installed tap, from whichever thread logged it (the remote console streams them
// to the web console). The tap must not log itself.
#pragma once

#include "Engine/LogType.h"

namespace Tarnwell3D
{

class ILogTap
{
public:
    virtual ~ILogTap() = default;
    virtual void OnLogLine(eLogType type, const char* text) = 0;
};

// Installs the one tap, replacing any other. RemoveLogTap takes it out only if it is still the one
// installed; once either returns, a tap taken out is no longer called.
void SetLogTap(ILogTap* tap);
void RemoveLogTap(ILogTap* tap);
// Hands the line to the installed tap, if any (the Context's log calls do).
void TapLogLine(eLogType type, const char* text);

} // namespace Tarnwell3D
