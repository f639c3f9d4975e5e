// CStreamSnapshot: what one streaming pass needs of every live object, gathered once per pass into
// flat arrays and slot bitsets (positions, distances, dimensions, the objects whose decision rests
// on those alone) and a coarse grid of positions, so that the per-machine walks test a client
// against its objects without touching each object. A stale snapshot only ever sends an object to
// the exact test, never past it. Owned by the object manager; main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Engine/Mathematics/Vector3D.h"
#include "Multiplayer/SlotBitset.h"

class CNetObject;

class CStreamSnapshot
{
public:
    // Gathers the live objects of the slot table (slots holds CSlotBitset::kBits entries).
    void Build(CNetObject* const* slots, const CSlotBitset& live);
    void Invalidate() { m_bValid = false; }
    // The slot changed hands during the pass: it goes to the exact tests from now on.
    void Forget(size_t slot)
    {
        m_Plain.Set(slot, false);
        m_Placed.Set(slot, false);
    }
    bool IsValid() const { return m_bValid; }

    // Networked, existing by default, no syncer exception and no existence rule of their own: their
    // decision rests on the dimension, the hidden bit and the distance.
    const CSlotBitset& GetPlain() const { return m_Plain; }
    // Plain objects streamed by distance that have a position.
    const CSlotBitset& GetPlaced() const { return m_Placed; }
    // Objects on all dimensions or on this streaming dimension.
    const CSlotBitset& GetInDimension(int32_t dimension);
    // Marks the placed objects in grid cells within the largest stream-in distance of position.
    void GatherNear(const Tarnwell3D::CVector3D& position, CSlotBitset& out) const;

    // Of the 64 slots of the word, those that may lie within their stream-in distance of from, and
    // those that may lie beyond their stream-out distance. Both lean to "may": a case within a
    // hair of the border is left to the exact test, whose float rounding differs. Only the bits
    // of placed slots mean anything.
    uint64_t MayStreamIn(size_t word, const Tarnwell3D::CVector3D& from) const { return Compare(word, from, true); }
    uint64_t MayStreamOut(size_t word, const Tarnwell3D::CVector3D& from) const { return Compare(word, from, false); }
    // The same test as MayStreamIn for a few slots of a word: those of mask.
    uint64_t MayStreamIn(size_t word, uint64_t mask, const Tarnwell3D::CVector3D& from) const;

private:
    uint64_t Compare(size_t word, const Tarnwell3D::CVector3D& from, bool streamIn) const;
    static uint64_t CellKey(int64_t x, int64_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
    int64_t CellOf(float coordinate) const;

    bool m_bValid = false;
    std::vector<float> m_X, m_Y, m_Z, m_In2, m_Out2;
    std::vector<int32_t> m_Dimension;
    CSlotBitset m_Plain;
    CSlotBitset m_Placed;
    CSlotBitset m_OnAllDimensions;
    std::vector<std::pair<int32_t, CSlotBitset>> m_Dimensions; // filled on first use per pass
    float m_CellSize = 100.0f;
    float m_MaxStreamIn = 0.0f;
    std::unordered_map<uint64_t, std::vector<uint16_t>> m_Cells;
};
