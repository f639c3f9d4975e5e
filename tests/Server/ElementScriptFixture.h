// Test helper: the in-process game server of ElementFixture plus resources made on the spot from
// script text, so the element script interface can be driven from Lua, JavaScript and Squirrel.
// A script's failed assertion fails its resource's start. One at a time, on the test's thread.
#pragma once

#include <string>
#include <vector>

#include "Scripting/ResourceMgr.h"
#include "tests/Server/ElementFixture.h"

class ElementScriptFixture : public ElementFixture
{
protected:
    // A resource of that name (replacing its scripts) running the scripts in order.
    Tarnwell3D::CResource* MakeResource(const std::string& Name,
                                        const std::vector<Tarnwell3D::CResource::tScript>& Scripts)
    {
        Tarnwell3D::CResourceMgr& Manager = m_Server.Server().GetResourceMgr();
        Tarnwell3D::CResource* pResource = Manager.EnsureLoadedResource(Name.c_str(), "/resources/" + Name, "", false);
        pResource->ClearScripts();
        for (const Tarnwell3D::CResource::tScript& Script : Scripts)
            pResource->GetServerScripts().push_back(Script);
        return pResource;
    }
    // Starts a resource running the Lua text after the test prelude; true when it ran through.
    bool RunLua(const std::string& Code, const std::string& Name = "luatest")
    {
        return MakeResource(Name, {{Tarnwell3D::RESOURCE_SCRIPT_LUA, "test.lua", kLuaPrelude + Code}})->Start();
    }
    bool RunScript(Tarnwell3D::eResourceScriptKind Kind, const std::string& Code, const std::string& Name)
    {
        return MakeResource(Name, {{Kind, "test", Code}})->Start();
    }

    // fails(text, f, ...): f(...) must raise an error containing text.
    static inline const std::string kLuaPrelude = R"(
local function fails(text, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, "no error, expected: " .. text)
    assert(string.find(tostring(err), text, 1, true), "error was: " .. tostring(err))
end
local function set(object, key, value) object[key] = value end
)";
};
