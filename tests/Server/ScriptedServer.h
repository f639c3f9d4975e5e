// Test helper: an in-process game server (recording transport) with one resource, "test", whose
// environments run script text given by the test, as a started resource's scripts would. Clients
// join through the helper's peers. Needs a live engine Context; one at a time, on the test's thread.
#pragma once

#include <string>

#include "Engine/MemoryStream.h"
#include "Scripting/Resource.h"
#include "Scripting/ResourceMgr.h"
#include "tests/Server/InProcessServer.h"

class CScriptedServer : public CInProcessServer
{
public:
    ~CScriptedServer()
    {
        if (m_pResource.Get() != nullptr)
        {
            Server().GetResourceMgr().RemoveResourceRegistrations(m_pResource.Get());
            Server().GetResourceMgr().DestroyEnvironments(m_pResource.Get());
        }
    }

    // Runs the text in the resource's engine of that kind; true when it ran without error.
    bool Run(const std::string& Code, Tarnwell3D::eResourceScriptKind Kind = Tarnwell3D::RESOURCE_SCRIPT_LUA)
    {
        Tarnwell3D::CResourceMgr& Resources = Server().GetResourceMgr();
        if (m_pResource.Get() == nullptr)
        {
            m_pResource = Tarnwell3D::Strong<Tarnwell3D::CResource>::Adopt(Resources.NewResource("test"));
            m_pResource->SetReflectedClass(Resources.GetResourceClass());
            Resources.CreateEnvironments(m_pResource.Get());
        }
        static const char* const kFiles[] = {"", "test.lua", "test.nut", "test.js"};
        const Tarnwell3D::CResource::tScript Script{Kind, kFiles[Kind], ""};
        Tarnwell3D::Strong<Tarnwell3D::Stream> pSource =
            Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(Code.data(), Code.size()));
        return Resources.RunScript(m_pResource.Get(), Script, pSource.Get());
    }

    // Admits the peer under the nickname and joins it to the game.
    CGTAClient* Join(int Number, const std::string& Nickname, uint8_t Game)
    {
        CGTAClient* pClient = Admit(Number, Nickname, Game);
        Send(Number, PACKET_JOINED_GAME, {});
        return pClient;
    }

    Tarnwell3D::CResource* GetResource() { return m_pResource.Get(); }

private:
    Tarnwell3D::Strong<Tarnwell3D::CResource> m_pResource;
};
