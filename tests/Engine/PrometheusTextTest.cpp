// The Prometheus text writer: label and help escaping, and the shape of a family with samples.
#include "Engine/PrometheusText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Tarnwell3D;

namespace
{

// A named input and the exact escaped text expected for it.
struct Case
{
    const char* name;
    std::string input;
    std::string expected;
};

// Only the double quote, the backslash and the line feed are escaped, each with a backslash. UTF-8
// bytes pass through unchanged.
const Case kEscapes[] = {
    {"Plain", "freeroam", "freeroam"},     {"Quote", "a\"b", "a\\\"b"},
    {"Backslash", "a\\b", "a\\\\b"},       {"LineFeed", "a\nb", "a\\nb"},
    {"AllThree", "\"\\\n", "\\\"\\\\\\n"}, {"Utf8Kept", "caf\xc3\xa9", "caf\xc3\xa9"},
};

class PrometheusEscape : public testing::TestWithParam<Case>
{
};

TEST_P(PrometheusEscape, LabelValue)
{
    EXPECT_EQ(CPrometheusText::EscapeLabelValue(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Labels, PrometheusEscape, testing::ValuesIn(kEscapes),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The HELP text escapes backslash and newline. Samples follow the family header in call order, and
// label pairs are joined by commas with no spaces. A sample without a Family call gets no header,
// and the integral value 3 prints without a decimal point.
TEST(PrometheusText, FamilyWithLabelledSamples)
{
    CPrometheusText Text;
    Text.Family("brindle_elements", "gauge", "Elements by type.\nSecond line \\ too");
    Text.Sample("brindle_elements", 3, {{"type", "vehicle"}});
    Text.Sample("brindle_elements", 0.5, {{"type", "a\"b"}, {"x", "y"}});
    Text.Sample("brindle_players", 7);
    EXPECT_EQ(Text.GetText(), "# HELP brindle_elements Elements by type.\\nSecond line \\\\ too\n"
                              "# TYPE brindle_elements gauge\n"
                              "brindle_elements{type=\"vehicle\"} 3\n"
                              "brindle_elements{type=\"a\\\"b\",x=\"y\"} 0.5\n"
                              "brindle_players 7\n");
}

// Non-finite values use the spellings NaN, +Inf and -Inf, and a large value such as 1e20 prints in
// exponent form.
TEST(PrometheusText, SpecialValues)
{
    CPrometheusText Text;
    Text.Sample("a", NAN);
    Text.Sample("b", INFINITY);
    Text.Sample("c", -INFINITY);
    Text.Sample("d", 1e20);
    EXPECT_EQ(Text.GetText(), "a NaN\nb +Inf\nc -Inf\nd 1e+20\n");
}

} // namespace
