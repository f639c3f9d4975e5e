// CTextureChunk: a chunk of the document tree that describes a texture (format and level-0 size)
// and, once read, decodes each of its child chunks into one level of a Texture it keeps. The
// texture lives as long as the chunk. Same threading rules as CChunk.
#pragma once

#include <cstdint>

#include "Engine/Chunk.h"
#include "Engine/Texture.h"

namespace Tarnwell3D
{
class CTextureChunk : public CChunk
{
public:
    // How each child's bytes are read.
    static constexpr uint16_t kFormatPNG = 0;
    static constexpr uint16_t kFormatRaw = 1; // CARGB pixels; level i is the level-0 size shifted right by i

    // Reads format, a reserved 16-bit field, width, height and a reserved 32-bit field; bytes
    // missing at the end of the window read as zero. Always succeeds.
    bool ReadData(Stream* pData) override;
    // Makes a new texture with one level per child and decodes each child into its level. A
    // child that cannot be decoded leaves its level empty and is logged; nothing else is touched.
    void Process() override;

    uint16_t GetFormat() const { return m_Format; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    // Null until the chunk has been processed; borrowed for the chunk's lifetime.
    Texture* GetTexture() const { return m_pTexture.Get(); }

private:
    // False with the reason when the level stays empty.
    bool DecodeLevel(size_t Index, CMipLevel* pLevel, std::string* pReason) const;

    uint16_t m_Format = kFormatRaw;
    uint16_t m_Reserved16 = 0; // kept as read, never used
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_Reserved32 = 0; // kept as read, never used
    Strong<Texture> m_pTexture;
};
} // namespace Tarnwell3D
