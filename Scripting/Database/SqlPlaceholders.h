// Placeholders for engines that only know "?": finds the "?", "?NNN" and ":name" placeholders of
// one SQL text (outside quotes and comments) and rewrites the text with a plain "?" for each, so
// that scripts write the same statements whichever engine runs. Stateless; any thread.
#pragma once

#include <string>
#include <vector>

namespace Tarnwell3D
{

struct tSqlPlaceholder
{
    // The name without its ':' for ":name"; empty for "?" and "?NNN".
    std::string m_Name;
    // The 1-based position of the value to bind from a list, numbered as SQLite does: "?" counts
    // on from the largest so far, a name takes the next one at its first use.
    int m_Position = 0;
};

// The rewritten text and one entry per placeholder in order of appearance. False (with error)
// for a "?NNN" beyond 999.
bool RewritePlaceholders(const std::string& sql, std::string& rewritten, std::vector<tSqlPlaceholder>& placeholders,
                         std::string& error);

} // namespace Tarnwell3D
