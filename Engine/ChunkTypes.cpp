// The process-wide registry that maps a chunk type id to the class the reader makes for it.
#include "Engine/ChunkTypes.h"

#include "Engine/DataChunk.h"
#include "Engine/ElementChunk.h"
#include "Engine/TextureChunk.h"

namespace Tarnwell3D
{
CChunkTypes CChunkTypes::m_Global;

namespace
{
// Registers the engine's own chunk classes before main, right after m_Global is built (same file).
struct tBuiltinChunks
{
    tBuiltinChunks()
    {
        CChunkTypes& Types = CChunkTypes::m_Global;
        Types.RegisterCustomChunk<CDataChunk>(CChunkTypes::kData);
        Types.RegisterCustomChunk<CImageDataChunk>(CChunkTypes::kImageData);
        Types.RegisterCustomChunk<CHistoryChunk>(CChunkTypes::kHistory);
        Types.RegisterCustomChunk<CTextureChunk>(CChunkTypes::kTexture);
        Types.RegisterCustomChunk<CElementChunk>(CChunkTypes::kElement);
    }
} g_BuiltinChunks;
} // namespace

void CChunkTypes::RegisterCustomChunk(uint32_t Type, Factory pFactory)
{
    if (Type < kDirectSlots)
        m_Direct[Type] = pFactory;
    else if (pFactory != nullptr)
        m_Others[Type] = pFactory;
    else
        m_Others.erase(Type);
}

CChunk* CChunkTypes::_Create(uint32_t Type) const
{
    Factory pFactory = nullptr;
    if (Type < kDirectSlots)
        pFactory = m_Direct[Type];
    else
    {
        auto It = m_Others.find(Type);
        if (It != m_Others.end())
            pFactory = It->second;
    }
    CChunk* pChunk = pFactory != nullptr ? pFactory() : nullptr;
    if (pChunk == nullptr)
        pChunk = new CDataChunk;
    pChunk->m_Type = Type;
    return pChunk;
}
} // namespace Tarnwell3D
