// A machine table on a recording transport: what the machines send is read back as bytes.
#pragma once

#include <gtest/gtest.h>
#include <vector>

#include "Multiplayer/GTAClient.h"
#include "Multiplayer/NetMachines.h"
#include "Network/NetCompatibilityShim.h"
#include "tests/Network/FakeNetSystem.h"

// The header of a message, then the payload bytes given.
inline std::vector<unsigned char> Message(uint8_t id, std::vector<unsigned char> payload)
{
    payload.insert(payload.begin(), {0x02, 0x34, 0x52, 0x54, id, 0, 0, 0});
    return payload;
}

class MachineFixture : public ::testing::Test
{
protected:
    using Bytes = std::vector<unsigned char>;

    // A client placed in the slot, connected through the fake peer of the same number.
    CGTAClient* AddClient(int index, const char* name)
    {
        CGTAClient* client = new CGTAClient(&m_Machines, nullptr);
        client->SetName(name);
        client->SetGame(3);
        void* peer = &m_Peers[index];
        m_pTransport->Connect(peer);
        EXPECT_TRUE(m_Machines.AddMachine(index, client, peer));
        client->Release(); // the table holds it now
        return client;
    }
    CGTAClient* AddConsole()
    {
        CGTAClient* console = new CGTAClient(&m_Machines, nullptr);
        console->SetName("Console");
        console->SetGame(3);
        console->SetConsole(true);
        console->SetAdministrator(true);
        EXPECT_TRUE(m_Machines.AddMachine(CNetMachines::kConsoleIndex, console, nullptr));
        console->Release();
        return console;
    }
    std::vector<CFakeNetSystem::tSent>& Sent() { return m_pTransport->m_Sent; }

    CFakeNetSystem* m_pTransport = new CFakeNetSystem;
    CNetCompatibilityShim m_Network{m_pTransport};
    CNetMachines m_Machines{&m_Network};
    char m_Peers[256] = {};
};
