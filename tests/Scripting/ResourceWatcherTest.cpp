// The resource watcher's mapping from a changed path to its resource: group folders are skipped,
// the resource folder itself has no file.
#include "Scripting/ResourceWatcher.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarnwell3D;

namespace
{

// resource and file are the expected results of ResourceOf; an empty string means no resource or
// no file.
struct Case
{
    const char* name;
    const char* path;
    const char* resource;
    const char* file;
};

// Paths are relative to the resources folder and start with a slash. A segment in square brackets
// is skipped as a group only when the bracket closes, so "[race" is an ordinary resource name.
const Case kCases[] = {
    {"ScriptInResource", "/race/server.lua", "race", "server.lua"},
    {"Nested", "/race/lib/util.js", "race", "lib/util.js"},
    {"Meta", "/race/meta.xml", "race", "meta.xml"},
    {"ResourceFolderItself", "/race", "race", ""},
    {"InGroup", "/[gamemodes]/race/server.nut", "race", "server.nut"},
    {"InNestedGroups", "/[a]/[b]/race/x.lua", "race", "x.lua"},
    {"GroupItself", "/[gamemodes]", "", ""},
    {"Root", "", "", ""},
    {"BracketNotAGroup", "/[race/x.lua", "[race", "x.lua"},
};

class ResourceWatcherPath : public testing::TestWithParam<Case>
{
};

TEST_P(ResourceWatcherPath, ResourceOf)
{
    // File starts as junk, so each case proves that ResourceOf overwrites it, down to an empty
    // string when the path names no file.
    std::string File = "junk";
    EXPECT_EQ(CResourceWatcher::ResourceOf(GetParam().path, File), GetParam().resource);
    EXPECT_EQ(File, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResourceWatcherPath, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
