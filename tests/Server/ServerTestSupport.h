// Test helper: a game server on a live engine context (which mounts the program's folder and the
// built-in archive) whose console output is captured, and a way to feed it a server.xml body.
// One at a time, on the test's thread.
#pragma once

#include <memory>
#include <string>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Server/ServerComposition.h"
#include "Server/App/ServerConfiguration.h"
#include "tests/Engine/LogCapture.h"

class CServerFixture
{
public:
    CServerFixture() : m_pServer(ComposeServer(Tarnwell3D::Context::Get())) {}

    // Parses "<server>" + Body + "</server>"; returns ParseConfig's result.
    bool Parse(const std::string& Body)
    {
        const std::string Text = "<server>" + Body + "</server>";
        Tarnwell3D::Strong<Tarnwell3D::Stream> pStream =
            Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(Text.data(), Text.size()));
        std::unique_ptr<Tarnwell3D::CElementChunk> pRoot(Tarnwell3D::CElementChunk::Load(pStream.Get()));
        return pRoot != nullptr && m_pServer->ParseConfig(CServerConfiguration(pRoot.get()));
    }

    CGTAServer& Server() { return *m_pServer; }
    std::string Console() { return m_Capture.Text(); }

private:
    CLogCapture m_Capture; // first: the context outlives the server
    std::unique_ptr<CGTAServer> m_pServer;
};
