// The start-up command file "commandline.txt": console commands run once, right after start-up.
// Reading is separate from running, so the line rules can be checked on their own. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace Tarnwell3D
{
class Stream;
}

// Reads the file as text and hands each complete line to Run, in order. Carriage returns are
// skipped; a line feed ends a line; a character above 255 becomes '?'; a zero character, a damaged
// character or the end of the file stops reading, so a last line without a line feed is not run.
// A line longer than 255 characters is not run (cutting a command could change what it does): it
// is logged as a warning and reading goes on after it. Returns the number of lines handed to Run.
size_t ReadStartupCommands(Tarnwell3D::Stream* pFile, const std::function<void(const std::string&)>& Run);
