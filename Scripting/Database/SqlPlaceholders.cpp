// The placeholder scanner: skips quoted texts ('', "", ``), "--" and "/* */" comments, so that a
// "?" or ":x" inside a string literal stays text.
#include "Scripting/Database/SqlPlaceholders.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace Tarnwell3D
{

namespace
{
// "?NNN" positions run from 1 to this bound; it also serves as the out-of-range value for digit
// runs longer than three, so "?12345678901" is rejected before std::stoi could overflow.
constexpr int kMaxPosition = 999;

bool IsNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The index just past the quoted text, comment or single character starting at i.
size_t SkipLiteral(const std::string& sql, size_t i)
{
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`')
    {
        for (size_t j = i + 1; j < sql.size(); ++j)
        {
            // A backslash skips the character after it, so 'it\'s' does not end at the escaped
            // quote; backticks take no escapes. A doubled quote as in 'a''b' ends the first
            // literal, and the next call starts a new one, so the text is still copied unchanged.
            if (sql[j] == '\\' && c != '`')
                ++j; // MariaDB's escapes inside quotes
            else if (sql[j] == c)
                return j + 1;
        }
        // An unclosed quote or comment swallows the rest of the text, so no placeholder after it
        // is found.
        return sql.size();
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-')
    {
        const size_t end = sql.find('\n', i);
        return end == std::string::npos ? sql.size() : end + 1;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')
    {
        const size_t end = sql.find("*/", i + 2);
        return end == std::string::npos ? sql.size() : end + 2;
    }
    // Returning i itself means nothing was skipped; the caller compares against it.
    return i;
}
} // namespace

bool RewritePlaceholders(const std::string& sql, std::string& rewritten, std::vector<tSqlPlaceholder>& placeholders,
                         std::string& error)
{
    rewritten.clear();
    placeholders.clear();
    int lastPosition = 0;
    std::unordered_map<std::string, int> positions; // a name used twice binds one value
    size_t i = 0;
    while (i < sql.size())
    {
        const size_t skipped = SkipLiteral(sql, i);
        if (skipped != i)
        {
            rewritten.append(sql, i, skipped - i);
            i = skipped;
            continue;
        }
        const char c = sql[i];
        // Digits count as name characters, so ":1" is a name. In "a::int" the first colon is
        // followed by ':' and the second follows one, so neither starts a name.
        const bool named = c == ':' && i + 1 < sql.size() && IsNameCharacter(sql[i + 1]) &&
                           (i == 0 || sql[i - 1] != ':'); // "::" is a cast, not a name
        if (c != '?' && !named)
        {
            rewritten += c;
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < sql.size() &&
               (named ? IsNameCharacter(sql[end]) : std::isdigit(static_cast<unsigned char>(sql[end]))))
            ++end;
        tSqlPlaceholder placeholder;
        if (named)
        {
            placeholder.m_Name = sql.substr(i + 1, end - i - 1);
            // A repeated name finds its earlier entry and reuses its position: ":a ? :a" gives
            // positions 1, 2, 1.
            auto known = positions.emplace(placeholder.m_Name, lastPosition + 1);
            if (known.second)
                ++lastPosition;
            placeholder.m_Position = known.first->second;
        }
        else if (end > i + 1)
        {
            const std::string digits = sql.substr(i + 1, end - i - 1);
            // "?0" yields 0 and is rejected.
            placeholder.m_Position = digits.size() > 3 ? kMaxPosition + 1 : std::stoi(digits);
            if (placeholder.m_Position < 1 || placeholder.m_Position > kMaxPosition)
            {
                error = "parameter ?" + digits + " is out of range (1 to 999)";
                return false;
            }
            // A later bare "?" continues from here: "?5 ?" gives 5, then 6.
            lastPosition = std::max(lastPosition, placeholder.m_Position);
        }
        else
            placeholder.m_Position = ++lastPosition;
        placeholders.push_back(placeholder);
        rewritten += '?';
        i = end;
    }
    return true;
}

} // namespace Tarnwell3D
