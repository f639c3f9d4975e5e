// CSlotBitset: one bit per slot of the object manager's table, read a 64-bit word at a time so the
// streaming and sync passes visit only the slots that matter to a machine (created there, hidden
// from it). A plain value owned by the manager; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class CSlotBitset
{
public:
    static constexpr size_t kBits = 16384;
    static constexpr size_t kWords = kBits / 64;

    void Set(size_t slot, bool on)
    {
        const uint64_t mask = uint64_t(1) << (slot % 64);
        m_Words[slot / 64] = on ? (m_Words[slot / 64] | mask) : (m_Words[slot / 64] & ~mask);
    }
    bool Test(size_t slot) const { return (m_Words[slot / 64] >> (slot % 64)) & 1; }
    uint64_t Word(size_t index) const { return m_Words[index]; }
    uint64_t& Word(size_t index) { return m_Words[index]; }
    void Clear()
    {
        for (uint64_t& word : m_Words)
            word = 0;
    }

private:
    uint64_t m_Words[kWords] = {};
};

// Calls visit(slot) for every set bit of word number index, lowest slot first.
template <typename F> inline void ForEachBit(uint64_t word, size_t index, F visit)
{
    while (word)
    {
        const int bit = __builtin_ctzll(word);
        word &= word - 1;
        visit(index * 64 + static_cast<size_t>(bit));
    }
}
