// Array<T>: a slot array of fixed capacity whose elements keep their slot index, so an owner
// that stores the index in the element removes it without a search. The array owns its slots,
// not what the elements point at. Not synchronised: one thread at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "Engine/Diagnostics.h"

namespace Tarnwell3D
{

template <typename T> class Array
{
public:
    static constexpr size_t INVALID_INDEX = static_cast<size_t>(-1);

    explicit Array(size_t size) : m_Size(size), m_Used(size, 0), m_Elements(size) {}
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Stores the element in the lowest free slot and returns that slot's index, or INVALID_INDEX
    // (storing nothing) when every slot is taken.
    size_t Add(const T& element)
    {
        if (m_Count >= m_Size)
            return INVALID_INDEX;
        for (size_t index = 0; index < m_Size; ++index)
        {
            if (!m_Used[index])
            {
                m_Used[index] = 1;
                m_Elements[index] = element;
                ++m_Count;
                return index;
            }
        }
        return INVALID_INDEX;
    }

    // REQUIRES: Index < m_Size. Out of range, or a free slot, gives T().
    T GetAt(size_t Index) const
    {
        if (!GASSERT(Index < m_Size))
            return T();
        return m_Elements[Index];
    }

    // REQUIRES: Index < m_Size. Removing a free slot changes nothing.
    void RemoveAt(size_t Index)
    {
        if (!GASSERT(Index < m_Size) || !m_Used[Index])
            return;
        m_Used[Index] = 0;
        m_Elements[Index] = T();
        --m_Count;
    }

    bool IsUsed(size_t index) const { return index < m_Size && m_Used[index]; }
    size_t GetSize() const { return m_Size; }
    size_t GetCount() const { return m_Count; }

private:
    size_t m_Size;
    size_t m_Count = 0;
    std::vector<unsigned char> m_Used;
    std::vector<T> m_Elements;
};

} // namespace Tarnwell3D
