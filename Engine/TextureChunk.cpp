// The texture chunk: its description and the decoding of its level chunks.
#include "Engine/TextureChunk.h"

#include <cstring>

#include "Engine/ByteOrder.h"
#include "Engine/Context.h"
#include "Engine/DataChunk.h"
#include "Engine/MemoryStream.h"

namespace Tarnwell3D
{
namespace
{
// Reads a texture chunk's 16-byte little-endian header. Process then builds a Texture with one
// level per child chunk and decodes each child's bytes into its level, as raw CARGB pixels or as a
// PNG image depending on the header's format. A failure is logged for that level alone and leaves
// only that level empty.
constexpr size_t kHeaderBytes = 16;
const unsigned char kPNGSignatureStart[4] = {0x89, 'P', 'N', 'G'};

template <class T> T ReadField(const unsigned char* pHeader, size_t Offset)
{
    T Value;
    FromLittleEndian(pHeader + Offset, &Value, sizeof(Value));
    return Value;
}

// A level-0 side shifted right by a level index; levels past the last bit are empty.
uint32_t SideOfLevel(uint32_t Side, size_t Index)
{
    // Shifting a 32-bit value by 32 or more is undefined, so those indices give 0 directly; a
    // width of 256 gives 32 at level 3 and 0 from level 9 on.
    return Index < 32 ? Side >> Index : 0;
}
} // namespace

bool CTextureChunk::ReadData(Stream* pData)
{
    unsigned char Header[kHeaderBytes] = {};
    // The byte count read is ignored because the header was zeroed first, so a window shorter than
    // 16 bytes leaves the missing fields at 0.
    pData->Read(Header, sizeof(Header));
    m_Format = ReadField<uint16_t>(Header, 0);
    m_Reserved16 = ReadField<uint16_t>(Header, 2);
    m_Width = ReadField<uint32_t>(Header, 4);
    m_Height = ReadField<uint32_t>(Header, 8);
    m_Reserved32 = ReadField<uint32_t>(Header, 12);
    return true;
}

void CTextureChunk::Process()
{
    // Each call replaces any texture made before. The level pointer handed to DecodeLevel is never
    // null, because i stays below the level count.
    m_pTexture = Strong<Texture>::Adopt(new Texture(GetChildCount()));
    for (size_t i = 0; i < GetChildCount(); ++i)
    {
        if (m_Format != kFormatPNG && m_Format != kFormatRaw)
        {
            Context::LogError("Unknown texture format %d in texture %s!", m_Format, GetName().c_str());
            continue;
        }
        std::string Reason;
        if (!DecodeLevel(i, m_pTexture->GetMipLevel(i), &Reason))
            Context::LogWarn("Texture %s level %zu left empty: %s", GetName().c_str(), i, Reason.c_str());
    }
}

bool CTextureChunk::DecodeLevel(size_t Index, CMipLevel* pLevel, std::string* pReason) const
{
    const CDataChunk* pImage = dynamic_cast<const CDataChunk*>(GetChild(Index));
    if (pImage == nullptr)
    {
        *pReason = "its chunk (type " + std::to_string(GetChild(Index)->GetType()) + ") holds no image bytes";
        return false;
    }
    Strong<Stream> pBytes = Strong<Stream>::Adopt(new CMemoryStream(pImage->GetData(), pImage->GetDataLength()));
    if (m_Format == kFormatRaw)
        return pLevel->LoadRaw(pBytes.Get(), SideOfLevel(m_Width, Index), SideOfLevel(m_Height, Index), pReason);

    unsigned char Signature[sizeof(kPNGSignatureStart)] = {};
    if (pBytes->Read(Signature, sizeof(Signature)) != sizeof(Signature) ||
        memcmp(Signature, kPNGSignatureStart, sizeof(Signature)) != 0)
    {
        *pReason = "not a PNG image";
        return false;
    }
    return pLevel->LoadPNG(pBytes.Get(), pReason);
}
} // namespace Tarnwell3D
