// CPrometheusText: the text exposition format, with the escaping it requires.
#include "Engine/PrometheusText.h"

#include <cmath>
#include <cstdio>

namespace Tarnwell3D
{

namespace
{
// HELP text escapes only backslash and line feed.
std::string EscapeHelp(const char* pszHelp)
{
    std::string Out;
    // A null help pointer yields empty text.
    for (const char* p = pszHelp; p != nullptr && *p != '\0'; ++p)
    {
        if (*p == '\\')
            Out += "\\\\";
        else if (*p == '\n')
            Out += "\\n";
        else
            Out += *p;
    }
    return Out;
}

std::string FormatValue(double Value)
{
    // NaN and the infinities get the spellings the format expects rather than whatever printf
    // would print.
    if (std::isnan(Value))
        return "NaN";
    if (std::isinf(Value))
        return Value > 0 ? "+Inf" : "-Inf";
    char szValue[64];
    // 17 significant digits round-trip every double; for example 0.1 prints as
    // 0.10000000000000001.
    snprintf(szValue, sizeof(szValue), "%.17g", Value);
    return szValue;
}
} // namespace

std::string CPrometheusText::EscapeLabelValue(const std::string& Value)
{
    std::string Out;
    // Reserving the input's size covers the common case of nothing to escape.
    Out.reserve(Value.size());
    for (char c : Value)
    {
        if (c == '\\')
            Out += "\\\\";
        else if (c == '"')
            Out += "\\\"";
        else if (c == '\n')
            Out += "\\n";
        else
            Out += c;
    }
    return Out;
}

void CPrometheusText::Family(const char* pszName, const char* pszType, const char* pszHelp)
{
    // Only the help text is escaped. Name and type go in as given, so the caller must keep them
    // valid.
    m_Text.append("# HELP ").append(pszName).append(" ").append(EscapeHelp(pszHelp)).append("\n");
    m_Text.append("# TYPE ").append(pszName).append(" ").append(pszType).append("\n");
}

void CPrometheusText::Sample(const char* pszName, double Value, const Labels& LabelValues)
{
    m_Text.append(pszName);
    // Without labels the line is the name, a space and the value, as in "up 1". With labels it
    // reads like x{a="b"} 1.
    if (!LabelValues.empty())
    {
        m_Text += '{';
        for (size_t i = 0; i < LabelValues.size(); ++i)
        {
            if (i > 0)
                m_Text += ',';
            // Label names are written unescaped; only their values are escaped.
            m_Text.append(LabelValues[i].first)
                .append("=\"")
                .append(EscapeLabelValue(LabelValues[i].second))
                .append("\"");
        }
        m_Text += '}';
    }
    m_Text.append(" ").append(FormatValue(Value)).append("\n");
}

} // namespace Tarnwell3D
