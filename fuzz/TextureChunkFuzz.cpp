// Feeds texture chunks to the document loader. The input describes a texture (format, level-0
// size) and its levels; a level is either taken as it is or, so the fuzzer gets past the PNG
// checksums into the decoder itself, made here as a valid PNG from a few parameters and then
// damaged: cut short, one byte changed, checksums mended or not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/ChunkTypes.h"
#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "fuzz/QuietContext.h"
#include "tests/Engine/ChunkFileBuilder.h"
#include "tests/Engine/PngWriter.h"

using namespace Tarnwell3D;

namespace
{
constexpr size_t kMaxLevels = 8;

// Hands out the input's bytes in order; zeros once it runs dry.
class CInput
{
public:
    CInput(const uint8_t* pData, size_t Size) : m_pData(pData), m_Size(Size) {}

    uint8_t Byte() { return m_Position < m_Size ? m_pData[m_Position++] : 0; }
    uint16_t U16() { return uint16_t(Byte() | Byte() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    size_t Left() const { return m_Size - m_Position; }
    std::vector<uint8_t> Take(size_t Count)
    {
        Count = Count < Left() ? Count : Left();
        std::vector<uint8_t> Out(m_pData + m_Position, m_pData + m_Position + Count);
        m_Position += Count;
        return Out;
    }

private:
    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_Position = 0;
};

struct tPngKind
{
    int m_ColourType;
    int m_BitDepth;
};

const tPngKind kPngKinds[] = {
    {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},      {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},     {PNG_COLOR_TYPE_RGB, 8},
    {PNG_COLOR_TYPE_RGB, 16},        {PNG_COLOR_TYPE_PALETTE, 1},   {PNG_COLOR_TYPE_PALETTE, 2},
    {PNG_COLOR_TYPE_PALETTE, 4},     {PNG_COLOR_TYPE_PALETTE, 8},   {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

std::vector<uint8_t> MakeDamagedPng(CInput& Input)
{
    const tPngKind& Kind = kPngKinds[Input.Byte() % (sizeof(kPngKinds) / sizeof(kPngKinds[0]))];
    PngWriter::tImage Image{1u + Input.Byte() % 64, 1u + Input.Byte() % 64, Kind.m_ColourType, Kind.m_BitDepth, {}};
    const uint8_t Options = Input.Byte();
    Image.m_bInterlaced = (Options & 1) != 0;
    if (Kind.m_ColourType == PNG_COLOR_TYPE_PALETTE)
    {
        Image.m_Palette.resize(1u << Kind.m_BitDepth, png_color{1, 2, 3});
        if ((Options & 2) != 0)
            Image.m_PaletteAlpha = Input.Take(Input.Byte() % (Image.m_Palette.size() + 1));
    }
    const uint32_t Cut = Input.U32();
    const uint16_t ChangedAt = Input.U16();
    const uint8_t Change = Input.Byte();
    Image.m_Samples = Input.Take(PngWriter::RowBytes(Image) * Image.m_Height);

    std::vector<uint8_t> Png = PngWriter::Encode(Image);
    if (!Png.empty())
        Png[ChangedAt % Png.size()] ^= Change;
    if ((Options & 4) != 0)
        PngWriter::FixChecksums(Png);
    if ((Options & 8) != 0 && Cut < Png.size())
        Png.resize(Cut);
    return Png;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    UseQuietContext();
    CInput Input(pData, Size);
    const uint8_t Mode = Input.Byte();
    ChunkFileBuilder::Bytes Header;
    ChunkFileBuilder::PutU16(Header, Mode % 3 == 2 ? 7 : Mode % 3); // PNG, raw or an unknown format
    ChunkFileBuilder::PutU16(Header, 0);
    ChunkFileBuilder::PutU32(Header, Input.U32());
    ChunkFileBuilder::PutU32(Header, Input.U32());
    ChunkFileBuilder::PutU32(Header, 0);

    ChunkFileBuilder::tNode Texture{CChunkTypes::kTexture, "fuzz", Header, {}};
    while (Input.Left() > 0 && Texture.m_Children.size() < kMaxLevels)
    {
        const bool bMade = (Input.Byte() & 1) != 0;
        std::vector<uint8_t> Level = bMade ? MakeDamagedPng(Input) : Input.Take(Input.U16());
        Texture.m_Children.push_back({CChunkTypes::kImageData, "", std::move(Level), {}});
    }

    const ChunkFileBuilder::Bytes File =
        ChunkFileBuilder::PlainFile({ChunkFileBuilder::Element("map", "", {}, {Texture})}, 7);
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(File.data(), File.size()));
    std::unique_ptr<CElementChunk> pDocument(CElementChunk::Load(pStream.Get()));
    return 0;
}
