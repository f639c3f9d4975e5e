// An object manager on the recording transport of MachineFixture, with a small positioned element
// class whose sync record is its position, and helpers to join clients and read what was sent.
#pragma once

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetObjectMgr.h"
#include "tests/Multiplayer/MachineFixture.h"

// An element with a plain position; its sync record is the three floats.
class CPositionedObject : public CNetObject
{
public:
    CPositionedObject(CNetObjectMgr* manager, int32_t type, Tarnwell3D::CVector3D position)
        : CNetObject(manager, type), m_Position(position)
    {
        SetStreamInDistance(100.0f);
        SetStreamOutDistance(200.0f);
    }
    bool SetPosition(const Tarnwell3D::CVector3D& position) override
    {
        m_Position = position;
        return true;
    }
    bool GetPosition(Tarnwell3D::CVector3D& position) override
    {
        position = m_Position;
        return true;
    }
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override
    {
        CNetObject::WriteSyncPacket(stream);
        return Tarnwell3D::CBinaryWriter(stream).WriteVector3D(m_Position);
    }
    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override
    {
        Tarnwell3D::CVector3D position;
        if (!Tarnwell3D::CBinaryReader(stream).ReadVector3D(&position) || !position.IsFinite())
            return false;
        m_Position = position;
        return CNetObject::ReadSyncPacket(stream);
    }

    Tarnwell3D::CVector3D m_Position;
};

// Records what the scripts' stream and destroy events would see, and can veto or run an action.
class CRecordingEvents : public INetObjectEvents
{
public:
    bool OnElementStreamIn(CNetObject* object, CNetMachine* machine) override
    {
        m_Log.push_back("in " + std::to_string(object->GetId()) + " " + std::to_string(machine->GetIndex()));
        if (m_OnStreamIn)
            m_OnStreamIn(object, machine);
        return !m_bVetoStreamIn;
    }
    bool OnElementStreamOut(CNetObject* object, CNetMachine* machine) override
    {
        m_Log.push_back("out " + std::to_string(object->GetId()) + " " + std::to_string(machine->GetIndex()));
        return !m_bVetoStreamOut;
    }
    bool OnElementDestroy(CNetObject* object) override
    {
        m_Log.push_back("destroy " + std::to_string(object->GetId()));
        return !m_bVetoDestroy;
    }

    std::vector<std::string> m_Log;
    bool m_bVetoStreamIn = false;
    bool m_bVetoStreamOut = false;
    bool m_bVetoDestroy = false;
    std::function<void(CNetObject*, CNetMachine*)> m_OnStreamIn;
};

class ObjectFixture : public MachineFixture
{
protected:
    ObjectFixture()
    {
        m_Manager.SetNetwork(&m_Network);
        m_Manager.SetMachines(&m_Machines);
    }

    // A registered element (the manager holds it) at the position.
    CPositionedObject* Spawn(int32_t type, Tarnwell3D::CVector3D position, uint16_t flags = 0x0970)
    {
        CPositionedObject* object = new CPositionedObject(&m_Manager, type, position);
        object->SetFlags(flags);
        EXPECT_TRUE(m_Manager.RegisterNetObject(object));
        object->Release();
        return object;
    }
    // A joined client in the slot whose player element stands at the position.
    CGTAClient* Join(int index, Tarnwell3D::CVector3D position)
    {
        CGTAClient* client = AddClient(index, ("Client" + std::to_string(index)).c_str());
        client->SetJoined(true);
        CPositionedObject* player = Spawn(ELEMENT_PLAYER, position, 0x09F0);
        client->SetPlayerId(player->GetId());
        player->SetSyncer(client, false); // as spawning does: a client simulates its own player
        return client;
    }
    CPositionedObject* Player(CNetMachine* client)
    {
        return static_cast<CPositionedObject*>(m_Manager.GetPlayer(client));
    }
    // What went to the peer of the client (broadcasts included when asked), message ids only.
    std::vector<uint32_t> IdsSentTo(int index, bool withBroadcasts = false)
    {
        std::vector<uint32_t> ids;
        for (const auto& sent : Sent())
            if (sent.peer == &m_Peers[index] || (withBroadcasts && sent.peer == nullptr))
                ids.push_back(sent.Id());
        return ids;
    }
    // The messages of the id sent to the client's peer, payload only.
    std::vector<Bytes> PayloadsTo(int index, uint32_t id)
    {
        std::vector<Bytes> payloads;
        for (const auto& sent : Sent())
            if (sent.peer == &m_Peers[index] && sent.Id() == id)
                payloads.emplace_back(sent.bytes.begin() + 8, sent.bytes.end());
        return payloads;
    }
    std::vector<Bytes> Broadcasts(uint32_t id)
    {
        std::vector<Bytes> payloads;
        for (const auto& sent : Sent())
            if (sent.peer == nullptr && sent.Id() == id)
                payloads.emplace_back(sent.bytes.begin() + 8, sent.bytes.end());
        return payloads;
    }

    CRecordingEvents m_Events; // before the manager: its destructor still triggers events
    CNetObjectMgr m_Manager;
};

inline void AppendInt32(std::vector<unsigned char>& bytes, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(value) >> shift));
}

inline void AppendFloat(std::vector<unsigned char>& bytes, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    AppendInt32(bytes, static_cast<int32_t>(bits));
}
