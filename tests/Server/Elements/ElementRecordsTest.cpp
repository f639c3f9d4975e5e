// Create and sync records of every element class against bytes written out by hand, in both
// directions: what the server writes, and that reading the same bytes gives back the same record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/UnlimitedStream.h"
#include "Server/Elements/Blip.h"
#include "Server/Elements/Marker.h"
#include "Server/Elements/Pickup.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"
#include "Server/App/GTAServer.h"
#include "Server/World/GTAServerManager.h"

namespace
{
using namespace Tarnwell3D;
using Bytes = std::vector<uint8_t>;

// Little-endian byte builder for the expected records.
struct B
{
    // Writes the value's four bytes lowest first, so -1 gives FF FF FF FF and 0x0102 gives 02 01
    // 00 00; casting to uint32_t before shifting keeps a negative value's sign bits from spreading
    // into the shift.
    B& i32(int32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            b.push_back(uint8_t(uint32_t(v) >> s));
        return *this;
    }
    // Reuses i32 through a cast that keeps the bit pattern, so u32(0xFF0000FF) and
    // i32(int32_t(0xFF0000FF)) push the same four bytes.
    B& u32(uint32_t v) { return i32(int32_t(v)); }
    B& u16(uint16_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    B& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Copies the float's IEEE bit pattern rather than converting its value, so f(1) pushes 00 00
    // 80 3F and f(NAN) or f(INFINITY) reach the record unchanged.
    B& f(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return u32(bits);
    }
    B& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // An unregistered element's generic create record: no syncer, no parent, dimension 0, no
    // name, no data.
    B& generic() { return i32(-1).i32(-1).i32(0).u8(0).u16(0); }
    // Identity rotation rows and the position.
    B& matrix(float x, float y, float z)
    {
        // Three rows of four floats (1,0,0,0 / 0,1,0,0 / 0,0,1,0) followed by the position row
        // ending in 1, sixteen floats or 64 bytes in all.
        f(1).f(0).f(0).f(0).f(0).f(1).f(0).f(0).f(0).f(0).f(1).f(0);
        return f(x).f(y).f(z).f(1);
    }
    Bytes b;
};

// One parameter of ElementRecordTest; create holds only the bytes after the 15-byte generic prefix
// that WritesTheRecords prepends, while sync is the whole sync record and is empty where the class
// writes none.
struct RecordCase
{
    const char* name;
    int32_t type;
    int32_t game;
    std::function<void(CNetObject*)> setup;
    Bytes create; // after the generic part
    Bytes sync;
};

// A ped record's fixed part for a ped at (1, 2, 3) with heading 0.5, health 90, weapon 22.
B PedSyncStart()
{
    // Fields after this point differ per game, so the San Andreas cases append more after the
    // u16(22) while the GTA IV cases append only u16(0); the 60 and 25 in the San Andreas tails
    // match the ammo and armour given in SetUpPed.
    return B().i32(-1).f(1).f(2).f(3).f(0).f(0).f(0).f(0).f(0).f(0).f(0.5f).f(0.5f).f(90).u8(0).i32(-1).u8(0).u16(22);
}

// Shared by the Ped, PedGTAIV, Player and PlayerGTAIV cases, so all four create records begin
// i32(7)...i32(21) from the model index and ped type set here.
void SetUpPed(CNetObject* object)
{
    CServerPed* ped = static_cast<CServerPed*>(object);
    ped->SetModelIndex(7);
    ped->SetPedType(21);
    ped->SetPosition({1, 2, 3});
    ped->SetHeading(0.5f);
    ped->SetHealth(90);
    ped->SetArmour(25);
    ped->GiveWeapon(22, 60, true);
}

// The palette 1, 2, 3, 4 shows up as the last four bytes of the vehicle create records, and the
// velocity 0.5 as the first float after the matrix in VehiclePhysical.
void SetUpVehicle(CNetObject* object)
{
    CServerVehicle* vehicle = static_cast<CServerVehicle*>(object);
    vehicle->SetPosition({4, 5, 6});
    const uint8_t colours[4] = {1, 2, 3, 4};
    vehicle->SetColours(colours);
    vehicle->SetEngine(true);
    static_cast<CServerPhysical*>(object)->SetVelocity({0.5f, 0, 0});
}

// Physical part of a vehicle at (4, 5, 6) moving at 0.5 along x.
B VehiclePhysical()
{
    return B().matrix(4, 5, 6).f(0.5f).f(0).f(0).f(0).f(0).f(0);
}

std::vector<RecordCase> Cases()
{
    std::vector<RecordCase> cases;
    // Building create bytes are model 100, interior 3 and creation flags 1 in that order; its sync
    // is only the 64-byte matrix.
    cases.push_back({"Building", ELEMENT_BUILDING, GAME_GTA_SA,
                     [](CNetObject* o)
                     {
                         auto* e = static_cast<CServerEntity*>(o);
                         e->SetModelIndex(100);
                         e->SetInterior(3);
                         e->SetCreationFlags(1);
                         e->SetPosition({1, 2, 3});
                     },
                     B().i32(100).u8(3).u8(1).b, B().matrix(1, 2, 3).b});
    // No model is set here, so the create record carries -1 in the model field.
    cases.push_back({"Object", ELEMENT_OBJECT, GAME_GTA_SA,
                     [](CNetObject* o)
                     {
                         auto* p = static_cast<CServerPhysical*>(o);
                         p->SetPosition({1, 2, 3});
                         p->SetVelocity({0.5f, 0, 0});
                         p->SetTurnVelocity({0, 0, 0.25f});
                     },
                     B().i32(-1).u8(0).u8(0).b, B().matrix(1, 2, 3).f(0.5f).f(0).f(0).f(0).f(0).f(0.25f).b});
    cases.push_back({"Ped", ELEMENT_PED, GAME_GTA_SA, SetUpPed, B().i32(7).u8(0).u8(0).i32(21).b,
                     PedSyncStart().u16(60).u16(0).u8(0).f(25).u8(0).u8(0).b});
    cases.push_back(
        {"PedGTAIV", ELEMENT_PED, GAME_GTA_IV, SetUpPed, B().i32(7).u8(0).u8(0).i32(21).b, PedSyncStart().u16(0).b});
    // Same ped part as the Ped case, then 2 + 48 + 4 + 1 + 2 more bytes that only the San Andreas
    // player record writes.
    cases.push_back({"Player", ELEMENT_PLAYER, GAME_GTA_SA, SetUpPed, B().i32(7).u8(0).u8(0).i32(21).b,
                     PedSyncStart().u16(60).u16(0).u8(0).f(25).u8(0).u8(0).u16(0).zeros(48).f(0).u8(1).u16(4).b});
    cases.push_back({"PlayerGTAIV", ELEMENT_PLAYER, GAME_GTA_IV, SetUpPed, B().i32(7).u8(0).u8(0).i32(21).b,
                     PedSyncStart().u16(0).b});
    cases.push_back({"Vehicle", ELEMENT_VEHICLE, GAME_GTA_SA, SetUpVehicle,
                     B().i32(-1).u8(0).u8(0).u32(4).u8(1).u8(1).u8(2).u8(3).u8(4).b,
                     VehiclePhysical().u32(0).f(1000).f(0).f(0).f(0).u8(0).u32(0).u8(0).u8(0).b});
    // Setting RGB colours changes the create record (the u32(7) field and four-byte colours in
    // place of one-byte ones) but the expected sync equals the plain Vehicle case's byte for byte.
    cases.push_back({"VehicleRGB", ELEMENT_VEHICLE, GAME_GTA_SA,
                     [](CNetObject* o)
                     {
                         SetUpVehicle(o);
                         const uint32_t colours[4] = {0xFF0000FF, 2, 3, 4};
                         static_cast<CServerVehicle*>(o)->SetRGBColours(colours);
                         static_cast<CServerVehicle*>(o)->SetStrongGrip(true);
                     },
                     B().i32(-1).u8(0).u8(0).u32(7).u8(1).u32(0xFF0000FF).u32(2).u32(3).u32(4).b,
                     VehiclePhysical().u32(0).f(1000).f(0).f(0).f(0).u8(0).u32(0).u8(0).u8(0).b});
    // The GTA IV vehicle sync stops after the four floats that follow the physical part, dropping
    // the trailing u8/u32/u8/u8 of the San Andreas record.
    cases.push_back({"VehicleGTAIV", ELEMENT_VEHICLE, GAME_GTA_IV, SetUpVehicle,
                     B().i32(-1).u8(0).u8(0).u32(4).u8(1).u8(1).u8(2).u8(3).u8(4).b,
                     VehiclePhysical().u32(0).f(1000).f(0).f(0).f(0).b});
    // Only the track is set, so the create record has zero colours and the sync is a single byte
    // followed by two zero floats.
    cases.push_back({"TrainOnRails", ELEMENT_TRAIN, GAME_GTA_SA,
                     [](CNetObject* o) { static_cast<CServerTrain*>(o)->SetTrack(2); },
                     B().i32(-1).u8(0).u8(0).u32(0).u8(1).zeros(4).u8(0x0C).u8(2).b, B().u8(0x0C).f(0).f(0).b});
    cases.push_back({"TrainDerailed", ELEMENT_TRAIN, GAME_GTA_SA,
                     [](CNetObject* o)
                     {
                         SetUpVehicle(o);
                         static_cast<CServerTrain*>(o)->SetDerailed(true);
                     },
                     B().i32(-1).u8(0).u8(0).u32(4).u8(1).u8(1).u8(2).u8(3).u8(4).u8(0x0E).u8(0).b, B().u8(0x0E).b});
    // Index 6 is the "Vehicle" case, so the derailed train's sync is its 0x0E byte followed by the
    // whole San Andreas vehicle sync; adding a case before Vehicle would silently change what is
    // appended here.
    cases.back().sync.insert(cases.back().sync.end(), cases[6].sync.begin(), cases[6].sync.end());
    // An empty sync means the pickup writes no sync record, and ReadsTheSameRecordsBack then skips
    // its truncation check.
    cases.push_back({"Pickup",
                     ELEMENT_PICKUP,
                     GAME_GTA_SA,
                     [](CNetObject* o)
                     {
                         o->SetPosition({1, 2, 3});
                         static_cast<CServerPickup*>(o)->SetModel(1240);
                     },
                     B().f(1).f(2).f(3).i32(1240).u8(2).u32(0).b,
                     {}});
    // Only the position is set, so the two bytes and the colour 0x00FF00FF in the create record
    // come from the blip's defaults.
    cases.push_back({"Blip", ELEMENT_BLIP, GAME_GTA_SA,
                     [](CNetObject* o) {
                         o->SetPosition({1, 2, 3});
                     },
                     B().f(1).f(2).f(3).u8(1).u8(3).u32(0x00FF00FF).b, B().f(1).f(2).f(3).b});
    cases.push_back({"Marker",
                     ELEMENT_MARKER,
                     GAME_GTA_SA,
                     [](CNetObject* o)
                     {
                         o->SetPosition({1, 2, 3});
                         static_cast<CServerMarker*>(o)->SetRadius(2.5f);
                     },
                     B().f(1).f(2).f(3).f(2.5f).b,
                     {}});
    return cases;
}

class ElementRecordTest : public ::testing::TestWithParam<RecordCase>
{
protected:
    // Replaces the manager's settings with ones carrying only the case's game before each Create;
    // Adopt takes the manager's returned object without adding a reference.
    Strong<CNetObject> Make(int32_t game)
    {
        CGTAServerManager::tSettings settings;
        settings.m_Game = game;
        m_Manager.SetSettings(settings);
        return Strong<CNetObject>::Adopt(m_Manager.Create(GetParam().type));
    }
    // Takes the write method as a member pointer so create and sync share one helper; a failed
    // write is reported but its bytes are still returned for the comparison.
    static Bytes Written(bool (CNetObject::*write)(Stream*), CNetObject* object)
    {
        CUnlimitedStream stream;
        EXPECT_TRUE((object->*write)(&stream));
        return Bytes(stream.GetData(), stream.GetData() + stream.GetLength());
    }

    // Lives for one test, since gtest builds a new fixture per test, so every Make in a test goes
    // through the same manager.
    CGTAServerManager m_Manager;
};

TEST_P(ElementRecordTest, WritesTheRecords)
{
    const RecordCase& c = GetParam();
    Strong<CNetObject> element = Make(c.game);
    ASSERT_TRUE(element);
    c.setup(element);
    // The generic prefix is 4 + 4 + 4 + 1 + 2 = 15 bytes, identical for every class here.
    Bytes create = B().generic().b;
    create.insert(create.end(), c.create.begin(), c.create.end());
    EXPECT_EQ(Written(&CNetObject::WriteCreatePacket, element), create);
    EXPECT_EQ(Written(&CNetObject::WriteSyncPacket, element), c.sync);
}

TEST_P(ElementRecordTest, ReadsTheSameRecordsBack)
{
    const RecordCase& c = GetParam();
    Strong<CNetObject> source = Make(c.game);
    c.setup(source);
    // The create record is taken from the server's own output, while the sync record below is the
    // hand-written one, so each direction is checked against a different source.
    const Bytes create = Written(&CNetObject::WriteCreatePacket, source);

    Strong<CNetObject> copy = Make(c.game);
    Strong<Stream> createStream = Strong<Stream>::Adopt(new CMemoryStream(create.data(), create.size()));
    ASSERT_TRUE(copy->ReadCreatePacket(createStream));
    // Zero bytes left shows the reader consumes exactly what the writer produced, no more and no
    // less.
    EXPECT_EQ(createStream->GetRemaining(), 0u);
    Strong<Stream> syncStream = Strong<Stream>::Adopt(new CMemoryStream(c.sync.data(), c.sync.size()));
    ASSERT_TRUE(copy->ReadSyncPacket(syncStream));
    EXPECT_EQ(syncStream->GetRemaining(), 0u);
    // Writing the read-back copy must reproduce the hand-written bytes, so every synced field
    // survives a read and a write.
    EXPECT_EQ(Written(&CNetObject::WriteSyncPacket, copy), c.sync);
    if (!c.sync.empty())
    {
        // Drops only the final byte, so the reader must detect a record that is one byte short
        // rather than merely an empty one.
        Bytes shortened(c.sync.begin(), c.sync.end() - 1);
        Strong<Stream> shortStream = Strong<Stream>::Adopt(new CMemoryStream(shortened.data(), shortened.size()));
        // A fresh element is used so the earlier successful read cannot affect the result.
        EXPECT_FALSE(Make(c.game)->ReadSyncPacket(shortStream));
    }
}

// The case names become test names, so they must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Classes, ElementRecordTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Pickup is the one kind whose stream distances, 50 and 100, ignore the 120 and 240 in the
// settings.
TEST(ElementFactoryTest, FlagsAndDistancesPerKind)
{
    CGTAServerManager manager;
    CGTAServerManager::tSettings settings;
    settings.m_StreamInDistance = 120;
    settings.m_StreamOutDistance = 240;
    manager.SetSettings(settings);
    const struct
    {
        int32_t type;
        uint16_t flags;
        float in;
        float out;
    } kinds[] = {
        {ELEMENT_PED, 0x0970, 120, 240},   {ELEMENT_PLAYER, 0x09F0, 120, 240}, {ELEMENT_VEHICLE, 0x0970, 120, 240},
        {ELEMENT_TRAIN, 0x09B0, 120, 240}, {ELEMENT_OBJECT, 0x0940, 120, 240}, {ELEMENT_BUILDING, 0x0940, 120, 240},
        {ELEMENT_BLIP, 0x0D60, 120, 240},  {ELEMENT_PICKUP, 0x0940, 50, 100},  {ELEMENT_MARKER, 0x0940, 120, 240},
    };
    for (const auto& kind : kinds)
    {
        Strong<CNetObject> element = Strong<CNetObject>::Adopt(manager.Create(kind.type));
        ASSERT_TRUE(element) << kind.type;
        EXPECT_EQ(element->GetType(), kind.type);
        EXPECT_EQ(element->GetFlags(), kind.flags) << kind.type;
        EXPECT_EQ(element->GetStreamInDistance(), kind.in) << kind.type;
        EXPECT_EQ(element->GetStreamOutDistance(), kind.out) << kind.type;
    }
    // The abstract entity type and an unknown number both make Create return nullptr rather than
    // an object.
    EXPECT_EQ(manager.Create(ELEMENT_ENTITY), nullptr);
    EXPECT_EQ(manager.Create(12345), nullptr);
}

struct DamageCase
{
    const char* name;
    Bytes block;                      // the damage block as sent
    std::vector<uint8_t> stateValues; // state bytes 0..21 expected
};

// The block's length follows its kind: the kind 1 Car block is five bytes, the others one byte;
// the Bike byte 0x26 carries kind 2 in its low two bits.
const DamageCase kDamage[] = {
    // Car: C = kind 1 | state1 = 3 (bits 2-3) | state7 = 1 (bit 14) | state17 = 2 (bits 30-31);
    // E = state18 = 1, state21 = 3.
    {"Car", {0x0D, 0x40, 0x00, 0x80, 0xC1}, {1, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 3}},
    {"Bike", {0x26}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0}},
    {"None", {0x00}, std::vector<uint8_t>(22, 0)},
    {"Other", {0x03}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

class DamageBlockTest : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamageBlockTest, UnpacksAndPacksTheSameBits)
{
    const DamageCase& c = GetParam();
    CGTAServerManager manager;
    Strong<CNetObject> vehicle = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_VEHICLE));
    // This is the San Andreas vehicle sync minus its last two bytes, so with the "None" block 0x00
    // and an extra flags byte of 0 it would equal the Vehicle case's record.
    Bytes sync = VehiclePhysical().u32(0).f(1000).f(0).f(0).f(0).u8(0).u32(0).b;
    sync.insert(sync.end(), c.block.begin(), c.block.end());
    B tail;
    // With flag bit 0 set, the two ints -5 and 6 must be read after the block and written back in
    // the same place.
    tail.u8(1).i32(-5).i32(6); // extra flags bit 0: the pair follows
    sync.insert(sync.end(), tail.b.begin(), tail.b.end());
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(sync.data(), sync.size()));
    ASSERT_TRUE(vehicle->ReadSyncPacket(stream));
    EXPECT_EQ(stream->GetRemaining(), 0u);
    // The state array holds at least 23 entries; the first 22 come from the block and entry 22 is
    // expected to be 1 after reading the tail.
    const uint8_t* state = static_cast<CServerVehicle*>(vehicle.Get())->GetDamageState();
    EXPECT_EQ(std::vector<uint8_t>(state, state + 22), c.stateValues);
    EXPECT_EQ(state[22], 1);
    CUnlimitedStream out;
    ASSERT_TRUE(vehicle->WriteSyncPacket(&out));
    // The rewritten record must equal the input, tail included, so packing reverses unpacking for
    // every kind.
    EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), sync);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamageBlockTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadSyncCase
{
    const char* name;
    int32_t type;
    Bytes sync;
};

// Each record breaks exactly one value (a NaN or infinite float, or the 9 in PedSeatNine), so its
// refusal can only come from that value.
std::vector<BadSyncCase> BadSyncs()
{
    return {
        {"PedPositionNotANumber", ELEMENT_PED,
         B().i32(-1)
             .f(NAN)
             .f(2)
             .f(3)
             .zeros(24)
             .f(0)
             .f(0)
             .f(90)
             .u8(0)
             .i32(-1)
             .u8(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u8(0)
             .f(0)
             .u8(0)
             .u8(0)
             .b},
        {"PedHeadingInfinite", ELEMENT_PED,
         B().i32(-1)
             .f(1)
             .f(2)
             .f(3)
             .zeros(24)
             .f(INFINITY)
             .f(0)
             .f(90)
             .u8(0)
             .i32(-1)
             .u8(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u8(0)
             .f(0)
             .u8(0)
             .u8(0)
             .b},
        {"PedSeatNine", ELEMENT_PED,
         B().i32(-1)
             .f(1)
             .f(2)
             .f(3)
             .zeros(24)
             .f(0)
             .f(0)
             .f(90)
             .u8(3)
             .i32(-1)
             .u8(9)
             .u16(0)
             .u16(0)
             .u16(0)
             .u8(0)
             .f(0)
             .u8(0)
             .u8(0)
             .b},
        {"ObjectVelocityInfinite", ELEMENT_OBJECT, B().matrix(0, 0, 0).f(-INFINITY).f(0).f(0).f(0).f(0).f(0).b},
        {"BuildingMatrixNotANumber", ELEMENT_BUILDING, B().matrix(0, NAN, 0).b},
        {"BlipPositionNotANumber", ELEMENT_BLIP, B().f(NAN).f(0).f(0).b},
        {"TrainSpeedNotANumber", ELEMENT_TRAIN, B().u8(0).f(0).f(NAN).b},
    };
}

class BadSyncTest : public ::testing::TestWithParam<BadSyncCase>
{
};

TEST_P(BadSyncTest, RecordIsRefusedAndTheStateKept)
{
    const BadSyncCase& c = GetParam();
    CGTAServerManager manager;
    Strong<CNetObject> element = Strong<CNetObject>::Adopt(manager.Create(c.type));
    // A known position gives the check below a value that a partly applied record would overwrite.
    element->SetPosition({7, 8, 9});
    CUnlimitedStream before;
    // The write's result is ignored; the bytes serve only as the baseline for comparison.
    element->WriteSyncPacket(&before);
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(c.sync.data(), c.sync.size()));
    // The heading case puts its bad value after a valid position, so the checks must all pass
    // before any field is stored, or the position would already have changed.
    EXPECT_FALSE(element->ApplySyncRecord(stream, nullptr));
    CUnlimitedStream after;
    element->WriteSyncPacket(&after);
    EXPECT_EQ(Bytes(after.GetData(), after.GetData() + after.GetLength()),
              Bytes(before.GetData(), before.GetData() + before.GetLength()));
    CVector3D position;
    ASSERT_TRUE(element->GetPosition(position));
    EXPECT_EQ(position, CVector3D(7, 8, 9));
}

INSTANTIATE_TEST_SUITE_P(Values, BadSyncTest, ::testing::ValuesIn(BadSyncs()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
