// Logger: a sink for log text. The base hands the text to the Context's log (console and log
// file); other sinks (the remote console) override Log. Callable from whichever thread the
// sink itself allows; the base is for the main thread.
#pragma once

#include "Engine/LogType.h"

namespace Tarnwell3D
{

class Logger
{
public:
    virtual ~Logger() = default;
    // The text is logged as it is, never used as a format.
    virtual void Log(eLogType type, const char* text);
    // Formats into 4096 bytes (cut beyond) and calls Log.
    void LogFormatted(eLogType type, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

} // namespace Tarnwell3D
