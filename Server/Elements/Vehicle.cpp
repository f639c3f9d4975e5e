// CServerVehicle: its seats, colours, locks and health, and the damage bits of its create and sync
// records, in one table of fields so reading and writing cannot disagree.
#include "Server/Elements/Vehicle.h"

#include <cstdlib>
#include <string>

#include "Engine/Context.h"
#include "Engine/LogThrottle.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/Elements/Ped.h"
#include "Server/Elements/RecordIO.h"
#include "Server/World/GTAServerManager.h"
#include "Server/World/VehicleColours.h"
#include "Scripting/Resource.h"

using namespace Tarnwell3D;

namespace
{
// Create-record flag bits.
constexpr uint32_t kStrongGrip = 1;
// Set when the create record carries four uint32 RGB colours instead of four palette bytes.
constexpr uint32_t kRGBColours = 2;
constexpr uint32_t kEngine = 4;

enum eDamageKind : uint8_t
{
    DAMAGE_NONE = 0,
    DAMAGE_CAR = 1,
    DAMAGE_BIKE = 2,
    DAMAGE_OTHER = 3,
};
// This state byte is not packed by WriteDamage. ReadVehicleSync reads it as its own byte after the
// damage bits, and its bit 0 says whether m_ExtraPair follows.
constexpr size_t kExtraFlags = 22; // index of the extra flags in the damage state

// The field layout of a car's damage word: state byte, bit offset, bit width.
struct tDamageField
{
    uint8_t m_State;
    uint8_t m_Shift;
    uint8_t m_Width;
};

// State bytes 1-6 two bits each from bit 2, 7-10 one bit each from bit 14, 11-17 two bits each
// from bit 18.
std::vector<tDamageField> CarDamageFields()
{
    // The table has 17 entries. The last one is state byte 17 at bit 18 + 2*6 = 30, width 2, so
    // the fields fill bits 2..31 of the word, above the 2-bit kind.
    std::vector<tDamageField> fields;
    for (uint8_t i = 0; i < 6; ++i)
        fields.push_back({uint8_t(1 + i), uint8_t(2 + 2 * i), 2});
    for (uint8_t i = 0; i < 4; ++i)
        fields.push_back({uint8_t(7 + i), uint8_t(14 + i), 1});
    for (uint8_t i = 0; i < 7; ++i)
        fields.push_back({uint8_t(11 + i), uint8_t(18 + 2 * i), 2});
    return fields;
}

const std::vector<tDamageField>& GetCarDamageFields()
{
    // The table is built once, on first use, and then shared by every write and read.
    static const std::vector<tDamageField> fields = CarDamageFields();
    return fields;
}
} // namespace

// ---- Occupancy ---------------------------------------------------------------------------------

CServerPed* CServerVehicle::GetOccupant(uint8_t seat) const
{
    // Seats from 9 up have no occupant.
    if (seat >= CServerPed::kSeatCount)
        return nullptr;
    CServerPed* ped = static_cast<CServerPed*>(m_Occupants[seat].Get());
    // A stored ped counts only while its own vehicle id and seat still point here, so a ped that
    // left or changed seat is not reported. None is reported while IsLocal() is true.
    if (!ped || IsLocal() || ped->GetVehicleId() != GetId() || ped->GetSeat() != seat)
        return nullptr;
    return ped;
}

bool CServerVehicle::SetOccupant(uint8_t seat, CServerPed* ped)
{
    if (seat >= CServerPed::kSeatCount)
        return false;
    m_Occupants[seat] = ped;
    return true;
}

bool CServerVehicle::HasOccupant() const
{
    // Goes through seats 0..8 with the same checks as GetOccupant, so pointers to peds that have
    // left do not count.
    for (uint8_t seat = 0; seat < CServerPed::kSeatCount; ++seat)
        if (GetOccupant(seat))
            return true;
    return false;
}

bool CServerVehicle::CanSendSync()
{
    // An empty vehicle sends no sync, whatever the base allows.
    return HasOccupant() && CServerPhysical::CanSendSync();
}

bool CServerVehicle::CanSendSync(CNetMachine* machine)
{
    return HasOccupant() && CServerPhysical::CanSendSync(machine);
}

void CServerVehicle::Remove()
{
    for (uint8_t seat = 0; seat < CServerPed::kSeatCount; ++seat)
    {
        Strong<CServerPed> ped(GetOccupant(seat));
        // Only occupants in the IN_VEHICLE state are handled, and others are left as they are.
        if (!ped || ped->GetVehicleEnteringState() != VEHICLE_STATE_IN_VEHICLE)
            continue;
        // Players, peds belonging to a resource, and every ped when there is no manager are taken
        // out of the vehicle and the clients are told. Any other occupant is destroyed.
        if (ped->IsType(ELEMENT_PLAYER) || ped->GetResource() || !GetManager())
            ped->SetVehicleEnteringState(nullptr, 0, VEHICLE_STATE_NONE);
        else
            GetManager()->DestroyObject(ped); // handed over by a client; nobody else owns it
    }
    // The occupants are dealt with before the base removal, while GetId and the manager are still
    // valid for them.
    CServerPhysical::Remove();
}

// ---- Colours, locks, engine --------------------------------------------------------------------

void CServerVehicle::SetModelIndex(int32_t model)
{
    CServerPhysical::SetModelIndex(model);
    // New colours are picked for the new model. They are only stored here; clients get them from
    // ApplyColourChanges or a later create record.
    RandomiseColours();
}

void CServerVehicle::RandomiseColours()
{
    CGTAServerManager* manager = GetServerManager();
    CVehicleColours* colours = manager ? manager->GetVehicleColours() : nullptr;
    const std::vector<CVehicleColours::tColourDefinition>* definitions =
        colours ? &colours->FindDefinitions(static_cast<uint32_t>(m_ModelIndex)) : nullptr;
    // A missing colour table or no definitions for the model leaves the current colours unchanged
    // and logs a warning, throttled per resource.
    if (!definitions || definitions->empty())
    {
        // A script making many vehicles of a model the game lacks gets a few lines and a summary.
        static CLogThrottle s_PerResource;
        const std::string Key = "resource " + (GetResource() != nullptr ? GetResource()->GetName() : std::string("-"));
        s_PerResource.Log(Key.c_str(), LOGTYPE_WARN, "Cannot randomise car colour %d!", m_ModelIndex);
        return;
    }
    const unsigned first = static_cast<unsigned>(rand());
    const unsigned second = static_cast<unsigned>(rand());
    // Two rand() calls build the index: the first shifted left by one, with the low bit of the
    // second. For example, first 5 and second 2 give (10|0) % 3 = 1 with three definitions.
    const auto& chosen = (*definitions)[((first << 1) | (second & 1)) % definitions->size()];
    m_bRGBColours = chosen.m_bRGB;
    for (int i = 0; i < 4; ++i)
    {
        // Only the array matching the chosen definition's kind is overwritten, and the other keeps
        // its old values.
        if (chosen.m_bRGB)
            m_RGBColours[i] = static_cast<uint32_t>(chosen.m_Colours[i]);
        else
            m_Colours[i] = static_cast<uint8_t>(chosen.m_Colours[i]);
    }
}

void CServerVehicle::SetColours(const uint8_t colours[4])
{
    // Only the stored palette colours change, and nothing is sent until ApplyColourChanges.
    m_bRGBColours = false;
    std::copy(colours, colours + 4, m_Colours);
}

void CServerVehicle::SetRGBColours(const uint32_t colours[4])
{
    m_bRGBColours = true;
    std::copy(colours, colours + 4, m_RGBColours);
}

void CServerVehicle::ApplyColourChanges()
{
    Packet packet(PACKET_VEHICLE_COLOURS);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteUInt8(m_bRGBColours ? 1 : 0);
    // Sends four uint32 RGB colours or four palette bytes, whichever kind the vehicle currently
    // uses, after a 0/1 byte naming that kind.
    if (m_bRGBColours)
        writer.WriteUInt32(m_RGBColours, 4);
    else
        writer.WriteUInt8(m_Colours, 4);
    SendToCreated(&packet);
}

void CServerVehicle::Fix()
{
    m_Health = kFullHealth;
    Packet packet(PACKET_VEHICLE_FIX);
    CBinaryWriter(&packet).WriteInt32(GetId());
    SendToCreated(&packet);
}

void CServerVehicle::SetDoorsLocked(uint8_t state)
{
    // An unchanged state sends no packet.
    if (state == m_LockState)
        return;
    m_LockState = state;
    Packet packet(PACKET_VEHICLE_LOCKED);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteUInt8(state);
    SendToCreated(&packet);
}

void CServerVehicle::SetEngine(bool on)
{
    // An unchanged engine state sends no packet.
    if (on == m_bEngine)
        return;
    m_bEngine = on;
    Packet packet(PACKET_VEHICLE_ENGINE);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteUInt8(on ? 1 : 0);
    SendToCreated(&packet);
}

// ---- Records -----------------------------------------------------------------------------------

bool CServerVehicle::WriteCreatePacket(Stream* stream)
{
    if (!CServerPhysical::WriteCreatePacket(stream))
        return false;
    CBinaryWriter writer(stream);
    // Packs the booleans into bits 0..2; for example, strong grip with the engine on gives 1|4 =
    // 5.
    const uint32_t flags =
        (m_bStrongGrip ? kStrongGrip : 0) | (m_bRGBColours ? kRGBColours : 0) | (m_bEngine ? kEngine : 0);
    if (!writer.WriteUInt32(flags) || !writer.WriteUInt8(m_LockState))
        return false;
    // The colour array written depends on the RGB bit just sent, and the reader uses the same bit
    // to choose.
    return m_bRGBColours ? writer.WriteUInt32(m_RGBColours, 4) : writer.WriteUInt8(m_Colours, 4);
}

bool CServerVehicle::ReadCreatePacket(Stream* stream)
{
    if (!CServerPhysical::ReadCreatePacket(stream))
        return false;
    CBinaryReader reader(stream);
    uint32_t flags;
    if (!reader.ReadUInt32(&flags) || !reader.ReadUInt8(&m_LockState))
        return false;
    m_bStrongGrip = (flags & kStrongGrip) != 0;
    m_bRGBColours = (flags & kRGBColours) != 0;
    m_bEngine = (flags & kEngine) != 0;
    return m_bRGBColours ? reader.ReadUInt32(m_RGBColours, 4) : reader.ReadUInt8(m_Colours, 4);
}

bool CServerVehicle::WriteDamage(CBinaryWriter& writer) const
{
    // The low two bits of state byte 0 give the kind, and that kind chooses among three encodings
    // of 5, 1 and 1 bytes.
    const uint8_t kind = m_DamageState[0] & 3;
    if (kind == DAMAGE_CAR)
    {
        uint32_t word = kind;
        for (const tDamageField& field : GetCarDamageFields())
            word |= uint32_t(m_DamageState[field.m_State] & ((1u << field.m_Width) - 1)) << field.m_Shift;
        uint8_t extra = 0;
        // State bytes 18..21 take two bits each in the byte after the word.
        for (int i = 0; i < 4; ++i)
            extra |= (m_DamageState[18 + i] & 3) << (2 * i);
        return writer.WriteUInt32(word) && writer.WriteUInt8(extra);
    }
    if (kind == DAMAGE_BIKE)
        return writer.WriteUInt8(uint8_t(kind | (m_DamageState[18] & 3) << 2 | (m_DamageState[19] & 3) << 4));
    return writer.WriteUInt8(kind);
}

bool CServerVehicle::ReadDamage(CBinaryReader& reader)
{
    uint8_t first;
    if (!reader.ReadUInt8(&first))
        return false;
    // The state is decoded into a zeroed copy first, so a short stream leaves m_DamageState
    // untouched, and fields the kind does not carry end up zero.
    uint8_t state[kDamageStateSize] = {};
    state[0] = first & 3;
    if (state[0] == DAMAGE_CAR)
    {
        uint8_t rest[3];
        uint8_t extra;
        if (!reader.ReadUInt8(rest, 3) || !reader.ReadUInt8(&extra))
            return false;
        // The byte already read becomes the low byte of the word, matching the little-endian
        // uint32 that WriteDamage sends.
        const uint32_t word = first | uint32_t(rest[0]) << 8 | uint32_t(rest[1]) << 16 | uint32_t(rest[2]) << 24;
        for (const tDamageField& field : GetCarDamageFields())
            state[field.m_State] = uint8_t((word >> field.m_Shift) & ((1u << field.m_Width) - 1));
        for (int i = 0; i < 4; ++i)
            state[18 + i] = (extra >> (2 * i)) & 3;
    }
    else if (state[0] == DAMAGE_BIKE)
    {
        state[18] = (first >> 2) & 3;
        state[19] = (first >> 4) & 3;
    }
    // The extra-flags byte is not part of the damage bits, so its old value is carried over here;
    // ReadVehicleSync then reads it next.
    state[kExtraFlags] = m_DamageState[kExtraFlags]; // read with the extra flags that follow
    std::copy(state, state + kDamageStateSize, m_DamageState);
    return true;
}

bool CServerVehicle::WriteVehicleSync(Stream* stream)
{
    CBinaryWriter writer(stream);
    // Only bit 0 of the sync flag goes out, followed by health and three singles; GTA IV records
    // stop there.
    if (!writer.WriteUInt32(m_SyncFlag & 1) || !writer.WriteSingle(m_Health) || !writer.WriteSingle(m_VehicleFloats, 3))
        return false;
    if (IsGTAIV())
        return true;
    const uint8_t extraFlags = m_DamageState[kExtraFlags];
    return writer.WriteUInt8(m_bSecondFlag ? 1 : 0) && writer.WriteUInt32(m_VehicleWord) && WriteDamage(writer) &&
           writer.WriteUInt8(extraFlags) && ((extraFlags & 1) == 0 || writer.WriteInt32(m_ExtraPair, 2));
}

bool CServerVehicle::ReadVehicleSync(Stream* stream)
{
    CBinaryReader reader(stream);
    uint32_t syncFlags;
    if (!reader.ReadUInt32(&syncFlags) || !reader.ReadSingle(&m_Health) || !reader.ReadSingle(m_VehicleFloats, 3))
        return false;
    m_SyncFlag = syncFlags & 1;
    if (IsGTAIV())
        return true;
    uint8_t secondFlag;
    if (!reader.ReadUInt8(&secondFlag) || !reader.ReadUInt32(&m_VehicleWord) || !ReadDamage(reader) ||
        !reader.ReadUInt8(&m_DamageState[kExtraFlags]))
        return false;
    m_bSecondFlag = secondFlag != 0;
    // The pair is read only when bit 0 of the flags just read is set.
    return (m_DamageState[kExtraFlags] & 1) == 0 || reader.ReadInt32(m_ExtraPair, 2);
}

bool CServerVehicle::WriteSyncPacket(Stream* stream)
{
    // The physical part, with matrix and velocities, precedes the vehicle fields, and
    // ReadSyncPacket reads them in the same order.
    return CServerPhysical::WriteSyncPacket(stream) && WriteVehicleSync(stream);
}

bool CServerVehicle::ReadSyncPacket(Stream* stream)
{
    return CServerPhysical::ReadSyncPacket(stream) && ReadVehicleSync(stream);
}
