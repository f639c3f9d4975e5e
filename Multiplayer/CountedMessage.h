// Messages that begin with a uint16 record count: the helpers that write and fill in the count,
// and CCountedMessage, which cuts a run of records into as many such messages as their size needs.
// Single-threaded; used by the object manager's create and sync passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Engine/BinaryWriter.h"
#include "Network/Packet.h"

// A message that starts with a uint16 count, filled in once the records are written.
inline void BeginCountedMessage(Packet& packet)
{
    Tarnwell3D::CBinaryWriter(&packet).WriteUInt16(0);
}

inline void FinishCountedMessage(Packet& packet, uint16_t count)
{
    packet.GetData()[PACKET_HEADER_SIZE] = static_cast<unsigned char>(count);
    packet.GetData()[PACKET_HEADER_SIZE + 1] = static_cast<unsigned char>(count >> 8);
}

// A counted message of records, each message a complete one any client reads on its own. Before a
// record that would take it past the size limit (or past the count's range) the records so far go
// out as one message and a new one begins. A single record larger than the limit goes alone.
template <typename Send> class CCountedMessage
{
public:
    // limit: the most bytes of one message, its header included.
    CCountedMessage(uint32_t id, size_t limit, Send send) : m_Id(id), m_Limit(limit), m_Send(send) { Begin(); }

    // The packet to write the next record of at most recordBytes bytes to.
    Packet& Next(size_t recordBytes)
    {
        const size_t length = static_cast<size_t>(m_pPacket->GetLength());
        if (m_Count == UINT16_MAX || (m_Count > 0 && length + recordBytes > m_Limit))
            Flush();
        return *m_pPacket;
    }
    void Added() { ++m_Count; }
    // Sends the records written since the last message, if any.
    void Flush()
    {
        if (m_Count == 0)
            return;
        FinishCountedMessage(*m_pPacket, m_Count);
        m_Send(*m_pPacket);
        Begin();
    }

private:
    void Begin()
    {
        m_pPacket.reset(new Packet(m_Id));
        BeginCountedMessage(*m_pPacket);
        m_Count = 0;
    }

    uint32_t m_Id;
    size_t m_Limit;
    Send m_Send;
    std::unique_ptr<Packet> m_pPacket;
    uint16_t m_Count = 0;
};
