// One runaway script for the script memory budget tests of each language.
#pragma once

#include <ostream>

struct ScriptMemoryCase
{
    const char* name;
    const char* script;
    bool fails; // false: the script catches the memory error itself
};

inline void PrintTo(const ScriptMemoryCase& c, std::ostream* os)
{
    *os << c.name;
}
