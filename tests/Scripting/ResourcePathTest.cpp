/*
 * Runs a table of paths through two checks from ResourcePath.h, each given a pointer and a length.
 * By these cases, a resource-relative path may nest folders, hold dots inside names and start with
 * ./. It may not be empty, start at the root, contain a .. segment anywhere, or contain a
 * backslash or a zero byte. A resource name must also be a single plain segment.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripting/ResourcePath.h"

using namespace Tarnwell3D;

namespace
{
struct Case
{
    const char* name;
    std::string path;
    bool relative;
    bool resourceName;
};

const Case kCases[] = {
    {"PlainFile", "main.lua", true, true},
    {"NestedFile", "client/ui/panel.js", true, false},
    {"DotsInsideNames", "a..b/..c/d..", true, false},
    {"CurrentFolder", "./main.lua", true, false},
    {"Empty", "", false, false},
    {"LeadingSlash", "/etc/passwd", false, false},
    {"ParentAtStart", "../other/meta.xml", false, false},
    {"ParentInside", "scripts/../../server.xml", false, false},
    {"ParentAtEnd", "scripts/..", false, false},
    {"ParentAlone", "..", false, false},
    {"Backslash", "scripts\\main.lua", false, false},
    {"BackslashParent", "..\\server.xml", false, false},
    {"EmbeddedZero", std::string("main.lua\0/../x", 14), false, false},
};

class ResourcePathTest : public testing::TestWithParam<Case>
{
};

TEST_P(ResourcePathTest, StaysInsideTheResource)
{
    const Case& c = GetParam();
    // The explicit length lets the check see the bytes after the zero in EmbeddedZero; a C string
    // would stop at the zero.
    EXPECT_EQ(IsResourceRelativePath(c.path.data(), c.path.size()), c.relative);
    EXPECT_EQ(IsResourceName(c.path.data(), c.path.size()), c.resourceName);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResourcePathTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });
} // namespace
