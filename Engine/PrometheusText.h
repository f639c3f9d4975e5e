// CPrometheusText: builds a page in the Prometheus text exposition format (version 0.0.4): each
// family's HELP and TYPE lines, then its samples with escaped label values. Plain value type;
// the caller decides names (letters, digits and '_' only) and which thread builds it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Tarnwell3D
{

class CPrometheusText
{
public:
    using Labels = std::vector<std::pair<const char*, std::string>>;

    // Opens a family; Type is "counter" or "gauge". Help text is escaped.
    void Family(const char* pszName, const char* pszType, const char* pszHelp);
    // One sample of the family opened last (or of a name derived from it).
    void Sample(const char* pszName, double Value, const Labels& LabelValues = Labels());
    const std::string& GetText() const { return m_Text; }

    // Backslash, double quote and line feed as \\, \" and \n.
    static std::string EscapeLabelValue(const std::string& Value);

private:
    std::string m_Text;
};

} // namespace Tarnwell3D
