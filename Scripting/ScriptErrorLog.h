// How script errors and script output reach the log, the same for every language: the error's
// message, the resource it happened in and the call stack, one log line each, with control
// characters escaped so that a script cannot forge log lines or send terminal sequences.
// Main thread (like all script code).
#pragma once

#include <string>

#include "Engine/LogType.h"

namespace Tarnwell3D
{

// `report` is the engine's text: the message ("file:line: text") on its first line, then the
// call stack, one frame per line. Logs "SCRIPT ERROR: <message>", then "  in resource '<name>'"
// and each stack line indented. The message becomes the last-error text.
void LogScriptError(const char* resourceName, const std::string& report);

// A line printed by a script, at information level or the level given.
void LogScriptOutput(const std::string& text);
void LogScriptOutput(eLogType level, const std::string& text);

} // namespace Tarnwell3D
