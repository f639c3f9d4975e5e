// Test helper: the in-process game server with joined clients whose player elements stand where the
// test puts them, and readers for what each client was sent. One at a time, on the test's thread.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Network/PacketIds.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Vehicle.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

class ElementFixture : public testing::Test
{
protected:
    using Bytes = std::vector<uint8_t>;

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip><game>gta:sa</game>")) << m_Capture.Text();
    }

    CGTAServerManager& Elements() { return m_Server.Server().GetElements(); }

    // Admits and joins the peer and gives it a player element at the position, synced by itself.
    CGTAClient* JoinWithPlayer(int Number, Tarnwell3D::CVector3D Position)
    {
        CGTAClient* pClient = m_Server.Admit(Number, "Player" + std::to_string(Number), 3);
        m_Server.Send(Number, PACKET_JOINED_GAME, {});
        CServerPlayer* pPlayer = static_cast<CServerPlayer*>(Spawn(ELEMENT_PLAYER, Position));
        pClient->SetPlayerId(pPlayer->GetId());
        pPlayer->SetSyncer(pClient, false);
        return pClient;
    }
    // A registered element of the kind at the position (the manager holds it).
    CNetObject* Spawn(int32_t Type, Tarnwell3D::CVector3D Position)
    {
        Tarnwell3D::Strong<CNetObject> pElement = Tarnwell3D::Strong<CNetObject>::Adopt(Elements().Create(Type));
        pElement->SetPosition(Position);
        EXPECT_TRUE(Elements().RegisterNetObject(pElement));
        return pElement;
    }
    CServerPlayer* Player(CNetMachine* pClient) { return static_cast<CServerPlayer*>(Elements().GetPlayer(pClient)); }

    // Payloads of the messages with the id sent to the peer since the last Clear.
    std::vector<Bytes> Received(int Number, uint32_t Id)
    {
        std::vector<Bytes> Result;
        for (const auto& Sent : m_Server.Transport().m_Sent)
            if (Sent.peer == m_Server.Peer(Number) && Sent.Id() == Id)
                Result.emplace_back(Sent.bytes.begin() + 8, Sent.bytes.end());
        return Result;
    }
    void Clear() { m_Server.Transport().m_Sent.clear(); }

    static void Put32(Bytes& Out, int32_t Value)
    {
        for (int Shift = 0; Shift < 32; Shift += 8)
            Out.push_back(uint8_t(uint32_t(Value) >> Shift));
    }

    CLogCapture m_Capture;
    CInProcessServer m_Server;
};
