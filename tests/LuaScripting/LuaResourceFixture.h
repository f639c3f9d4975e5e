// CLuaResourceFixture: the resource manager with its whole script library and the Lua engine,
// over a temporary server folder, for tests that run Lua as a resource's script (files, streams,
// XML). The log is captured by the folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Scripting/ResourceMgr.h"
#include "Scripting/Scripting.h"
#include "tests/Scripting/ResourceTree.h"

class CLuaResourceFixture : public testing::Test
{
protected:
    CLuaResourceFixture();

    // Writes a file of the resource "library" (a path relative to its folder).
    void WriteFile(const std::string& Path, const std::string& Content);
    // Runs the code as the only script of the resource "library", started afresh; true when it
    // ran to its end without a script error.
    bool Run(const std::string& Code);

    CResourceTree m_Tree;
    Tarnwell3D::CScripting m_Scripting{nullptr};
    Tarnwell3D::CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), &m_Scripting};
};

// One script that must run to its end (it asserts with Lua's own assert), with the files it reads.
struct CLuaResourceCase
{
    const char* name;
    const char* script;
    std::vector<std::pair<const char*, std::string>> files = {};
};

void PrintTo(const CLuaResourceCase& c, std::ostream* os);
std::string LuaResourceCaseName(const testing::TestParamInfo<CLuaResourceCase>& info);

// Instantiate with a table of CLuaResourceCase; each case runs in a fresh fixture.
class CLuaResourceTest : public CLuaResourceFixture, public testing::WithParamInterface<CLuaResourceCase>
{
};
