// Test helper for the language tests: compiles and runs one snippet in a fresh VM (base library
// only) and captures what it prints, or the compile/runtime error it stops with.
#pragma once

#include <ostream>
#include <string>

struct tSqRunResult
{
    bool m_ok = false;
    std::string m_output; // everything `print` wrote
    std::string m_error;  // compile or runtime error message when !m_ok
};

tSqRunResult RunSqSnippet(const std::string& code);

// One row of a snippet table: the script and the printed output (or error text) it must give.
struct tSqCase
{
    const char* m_name;
    const char* m_code;
    const char* m_expected;
};

// Shows the case by name in test listings and failure messages instead of its raw bytes.
inline void PrintTo(const tSqCase& c, std::ostream* os)
{
    *os << c.m_name;
}

// Prints the case name for parameterised test names.
struct tSqCaseName
{
    template <class P> std::string operator()(const P& info) const { return info.param.m_name; }
};
