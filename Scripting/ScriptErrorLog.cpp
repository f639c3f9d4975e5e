// Script errors and output in the log.
#include "Scripting/ScriptErrorLog.h"

#include "Engine/Context.h"
#include "Engine/ControlCharacters.h"

namespace Tarnwell3D
{

void LogScriptError(const char* resourceName, const std::string& report)
{
    size_t end = report.find("\nstack traceback:");
    std::string message = report.substr(0, end);
    // Also the last-error text: native code that called the script (a function handed across
    // languages) raises it in its own caller, so the message travels with the failure.
    SetError("%s", message.c_str());
    Context::LogError("SCRIPT ERROR: %s", EscapeControlCharacters(message).c_str());
    Context::LogError("  in resource '%s'", EscapeControlCharacters(resourceName ? resourceName : "").c_str());
    if (end == std::string::npos)
        return;
    for (size_t start = end + 1; start < report.size();)
    {
        size_t next = report.find('\n', start);
        std::string line = report.substr(start, next == std::string::npos ? std::string::npos : next - start);
        line.erase(0, line.find_first_not_of(" \t"));
        Context::LogError("    %s", EscapeControlCharacters(line).c_str());
        start = next == std::string::npos ? report.size() : next + 1;
    }
}

void LogScriptOutput(const std::string& text)
{
    LogScriptOutput(LOGTYPE_INFO, text);
}

void LogScriptOutput(eLogType level, const std::string& text)
{
    Context::LogMessage(level, "%s", EscapeControlCharacters(text).c_str());
}

} // namespace Tarnwell3D
