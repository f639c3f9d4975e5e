// Gathering once per pass what streaming needs of every live element, so per-client walks stay cheap.
#include "Multiplayer/StreamSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Multiplayer/NetObject.h"

using namespace Tarnwell3D;

namespace
{
// Cells never smaller than this, so a small stream distance does not make a huge grid.
constexpr float kMinCellSize = 32.0f;
// Beyond this many cells around a client the grid saves nothing over the whole table.
constexpr int64_t kMaxCellsAcross = 8;

// The fraction of a stream distance within which the exact test decides.
constexpr float kBorderSlack = 1e-4f;

float Squared(float distance)
{
    return distance * distance; // infinity stays infinity
}
} // namespace

int64_t CStreamSnapshot::CellOf(float coordinate) const
{
    return static_cast<int64_t>(std::floor(coordinate / m_CellSize));
}

void CStreamSnapshot::Build(CNetObject* const* slots, const CSlotBitset& live)
{
    m_X.resize(CSlotBitset::kBits);
    m_Y.resize(CSlotBitset::kBits);
    m_Z.resize(CSlotBitset::kBits);
    m_In2.resize(CSlotBitset::kBits);
    m_Out2.resize(CSlotBitset::kBits);
    m_Dimension.resize(CSlotBitset::kBits);
    m_Plain.Clear();
    m_Placed.Clear();
    m_OnAllDimensions.Clear();
    m_Dimensions.clear();
    for (auto& cell : m_Cells)
        cell.second.clear();
    m_MaxStreamIn = 0.0f;
    for (size_t word = 0; word < CSlotBitset::kWords; ++word)
    {
        ForEachBit(live.Word(word), word,
                   [&](size_t slot)
                   {
                       CNetObject* object = slots[slot];
                       m_Dimension[slot] = object->GetStreamingDimension();
                       m_OnAllDimensions.Set(slot, object->HasFlag(NETOBJECT_ON_ALL_DIMENSIONS));
                       const bool plain =
                           object->HasFlag(NETOBJECT_NETWORKED) && object->HasFlag(NETOBJECT_DEFAULT_EXISTANCE) &&
                           !object->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER) && object->HasPlainExistence();
                       m_Plain.Set(slot, plain);
                       CVector3D position;
                       if (!plain || !object->HasFlag(NETOBJECT_DISTANCE_STREAMING) || !object->GetPosition(position) ||
                           !position.IsFinite() || std::isnan(object->GetStreamInDistance()) ||
                           std::isnan(object->GetStreamOutDistance()))
                           return;
                       m_Placed.Set(slot, true);
                       m_X[slot] = position.x;
                       m_Y[slot] = position.y;
                       m_Z[slot] = position.z;
                       m_In2[slot] = Squared(std::max(object->GetStreamInDistance(), 0.0f));
                       m_Out2[slot] = Squared(std::max(object->GetStreamOutDistance(), 0.0f));
                       m_MaxStreamIn = std::max(m_MaxStreamIn, object->GetStreamInDistance());
                   });
    }
    m_CellSize = std::max(std::isfinite(m_MaxStreamIn) ? m_MaxStreamIn : kMinCellSize, kMinCellSize);
    for (size_t word = 0; word < CSlotBitset::kWords; ++word)
        ForEachBit(m_Placed.Word(word), word,
                   [&](size_t slot)
                   { m_Cells[CellKey(CellOf(m_X[slot]), CellOf(m_Y[slot]))].push_back(static_cast<uint16_t>(slot)); });
    m_bValid = true;
}

uint64_t CStreamSnapshot::Compare(size_t word, const CVector3D& from, bool streamIn) const
{
    // Branch-free over the whole word into one byte per slot, so the compiler can keep it in
    // vector registers; then eight bytes at a time become eight bits.
    const size_t base = word * 64;
    const float* x = m_X.data() + base;
    const float* y = m_Y.data() + base;
    const float* z = m_Z.data() + base;
    const float* limit = (streamIn ? m_In2.data() : m_Out2.data()) + base;
    const float scale = streamIn ? 1 + kBorderSlack : 1 - kBorderSlack;
    const float sign = streamIn ? 1.0f : -1.0f; // d2 <= limit, or -d2 <= -limit
    uint8_t hits[64];
    for (int i = 0; i < 64; ++i)
    {
        const float dx = x[i] - from.x, dy = y[i] - from.y, dz = z[i] - from.z;
        hits[i] = sign * (dx * dx + dy * dy + dz * dz) <= sign * (limit[i] * scale);
    }
    uint64_t result = 0;
    for (int i = 0; i < 8; ++i)
    {
        uint64_t eight;
        memcpy(&eight, hits + 8 * i, sizeof(eight));
        result |= ((eight * 0x0102040810204080ull) >> 56) << (8 * i); // byte j's low bit to bit j
    }
    return result;
}

uint64_t CStreamSnapshot::MayStreamIn(size_t word, uint64_t mask, const CVector3D& from) const
{
    if (__builtin_popcountll(mask) > 8)
        return mask & Compare(word, from, true); // many: the whole word at once is cheaper
    uint64_t result = 0;
    ForEachBit(mask, word,
               [&](size_t slot)
               {
                   const float dx = m_X[slot] - from.x, dy = m_Y[slot] - from.y, dz = m_Z[slot] - from.z;
                   if (dx * dx + dy * dy + dz * dz <= m_In2[slot] * (1 + kBorderSlack))
                       result |= uint64_t(1) << (slot % 64);
               });
    return result;
}

const CSlotBitset& CStreamSnapshot::GetInDimension(int32_t dimension)
{
    for (const auto& entry : m_Dimensions)
        if (entry.first == dimension)
            return entry.second;
    m_Dimensions.emplace_back(dimension, m_OnAllDimensions);
    CSlotBitset& bits = m_Dimensions.back().second;
    for (size_t slot = 0; slot < CSlotBitset::kBits; ++slot)
        if (m_Dimension[slot] == dimension)
            bits.Set(slot, true);
    return bits;
}

void CStreamSnapshot::GatherNear(const CVector3D& position, CSlotBitset& out) const
{
    if (!std::isfinite(m_MaxStreamIn) || !position.IsFinite())
    {
        out = m_Placed; // an infinite stream-in distance reaches everywhere
        return;
    }
    const int64_t minX = CellOf(position.x - m_MaxStreamIn), maxX = CellOf(position.x + m_MaxStreamIn);
    const int64_t minY = CellOf(position.y - m_MaxStreamIn), maxY = CellOf(position.y + m_MaxStreamIn);
    if (maxX - minX > kMaxCellsAcross || maxY - minY > kMaxCellsAcross)
    {
        out = m_Placed;
        return;
    }
    std::vector<const std::vector<uint16_t>*> cells;
    size_t total = 0;
    for (int64_t x = minX; x <= maxX; ++x)
        for (int64_t y = minY; y <= maxY; ++y)
        {
            auto found = m_Cells.find(CellKey(x, y));
            if (found != m_Cells.end() && !found->second.empty())
            {
                cells.push_back(&found->second);
                total += found->second.size();
            }
        }
    if (total > CSlotBitset::kBits / 2)
    {
        out = m_Placed; // a crowd: the distance test of the whole word is cheaper than marking each
        return;
    }
    out.Clear();
    for (const std::vector<uint16_t>* cell : cells)
        for (uint16_t slot : *cell)
            out.Set(slot, true);
}
