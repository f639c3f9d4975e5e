// The registry of chunk classes by type id, used by the binary reader to make each child.
// One process-wide instance, CChunkTypes::m_Global, filled during static initialisation with the
// engine's own chunk classes; register further classes before any tree is read (not synchronised).
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "Engine/Chunk.h"

namespace Tarnwell3D
{
class CChunkTypes
{
public:
    typedef CChunk* (*Factory)();

    // The chunk type ids of the engine's own classes.
    static constexpr uint32_t kData = 1;
    static constexpr uint32_t kImageData = 5;
    static constexpr uint32_t kHistory = 21;
    static constexpr uint32_t kTexture = 72;
    static constexpr uint32_t kElement = 93;

    static CChunkTypes m_Global;

    // Sets or replaces the factory of an id; a null factory removes it.
    void RegisterCustomChunk(uint32_t Type, Factory pFactory);
    template <class T> void RegisterCustomChunk(uint32_t Type)
    {
        RegisterCustomChunk(Type, []() -> CChunk* { return new T; });
    }

    // A new chunk of the registered class (a CDataChunk when there is none), owned by the caller:
    // the given id, default version, index 0, no parent, no name, no children. Never null.
    CChunk* _Create(uint32_t Type) const;
    // REQUIRES: the class registered for Type is T or derives from it.
    template <class T> T* Create(uint32_t Type) const { return static_cast<T*>(_Create(Type)); }

private:
    static constexpr uint32_t kDirectSlots = 100;

    std::array<Factory, kDirectSlots> m_Direct{};
    std::unordered_map<uint32_t, Factory> m_Others;
};
} // namespace Tarnwell3D
