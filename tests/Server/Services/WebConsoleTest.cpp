// The metrics endpoint's bearer-token check.
#include "Server/Services/WebConsole.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// header is the request's header value, or nullptr when none was sent; token is the configured
// one.
struct Case
{
    const char* name;
    const char* header;
    const char* token;
    bool expected;
};

// In these cases, only the case-sensitive "Bearer " scheme followed by exactly the token passes.
// An empty configured token refuses even a header that has nothing after the scheme.
const Case kCases[] = {
    {"Right", "Bearer s3cret", "s3cret", true},
    {"Wrong", "Bearer s3creT", "s3cret", false},
    {"Prefix", "Bearer s3cre", "s3cret", false},
    {"Longer", "Bearer s3crets", "s3cret", false},
    {"NoHeader", nullptr, "s3cret", false},
    {"EmptyHeader", "", "s3cret", false},
    {"OtherScheme", "Basic s3cret", "s3cret", false},
    {"SchemeOnly", "Bearer ", "s3cret", false},
    {"LowerScheme", "bearer s3cret", "s3cret", false},
    {"EndpointOff", "Bearer ", "", false},
};

class WebConsoleToken : public testing::TestWithParam<Case>
{
};

TEST_P(WebConsoleToken, IsAuthorised)
{
    EXPECT_EQ(CWebConsole::IsAuthorised(GetParam().header, GetParam().token), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Headers, WebConsoleToken, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
