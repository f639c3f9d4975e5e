// Script errors and output in the log.
#include "Scripting/ScriptErrorLog.h"

#include "Engine/Context.h"

namespace Tarnwell3D
{

// Control characters (and DEL) become visible escapes; tabs, which cannot break a line, and
// everything else pass unchanged.
static std::string Escape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if ((c < 0x20 && c != '\t') || c == 0x7F)
        {
            escaped += "\\x";
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        }
        else
            escaped += static_cast<char>(c);
    }
    return escaped;
}

void LogScriptError(const char* resourceName, const std::string& report)
{
    size_t end = report.find("\nstack traceback:");
    std::string message = report.substr(0, end);
    // Also the last-error text: native code that called the script (a function handed across
    // languages) raises it in its own caller, so the message travels with the failure.
    SetError("%s", message.c_str());
    Context::LogError("SCRIPT ERROR: %s", Escape(message).c_str());
    Context::LogError("  in resource '%s'", Escape(resourceName ? resourceName : "").c_str());
    if (end == std::string::npos)
        return;
    for (size_t start = end + 1; start < report.size();)
    {
        size_t next = report.find('\n', start);
        std::string line = report.substr(start, next == std::string::npos ? std::string::npos : next - start);
        line.erase(0, line.find_first_not_of(" \t"));
        Context::LogError("    %s", Escape(line).c_str());
        start = next == std::string::npos ? report.size() : next + 1;
    }
}

void LogScriptOutput(const std::string& text)
{
    LogScriptOutput(LOGTYPE_INFO, text);
}

void LogScriptOutput(eLogType level, const std::string& text)
{
    Context::LogMessage(level, "%s", Escape(text).c_str());
}

} // namespace Tarnwell3D
