/*
 * Tests the texture chunk: parsing its header, and decoding each image-data child into one level
 * of its texture in raw or PNG form. ChunkFileBuilder builds chunk trees, and ReadTexture reads
 * them through a root chunk so the chunk is created by type and processed. CLogCapture collects
 * the log, and each case lists message fragments that must appear in order, or expects an empty
 * log. Further tests cover a short header, a new chunk, re-processing and a whole document
 * containing a texture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/ChunkTypes.h"
#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Engine/TextureChunk.h"
#include "tests/Engine/ChunkFileBuilder.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Engine/PngWriter.h"

using namespace Tarnwell3D;
using namespace ChunkFileBuilder;

namespace
{
constexpr uint32_t kImageData = CChunkTypes::kImageData;

// Lays out a 16-byte little-endian header: a 16-bit format, a 16-bit filler, 32-bit width and
// height, and a trailing 32-bit field. The filler and trailing values are never checked.
Bytes TextureHeader(uint16_t Format, uint32_t Width, uint32_t Height)
{
    Bytes Out;
    PutU16(Out, Format);
    PutU16(Out, 0xBEEF);
    PutU32(Out, Width);
    PutU32(Out, Height);
    PutU32(Out, 0xCAFEF00D);
    return Out;
}

tNode Level(Bytes Data)
{
    // An image-data node with no name and no children.
    return tNode{kImageData, "", std::move(Data), {}};
}

Bytes RawBytes(size_t Count)
{
    Bytes Out(Count);
    // Byte i is i truncated to 8 bits, so the pattern repeats every 256 bytes.
    for (size_t i = 0; i < Count; ++i)
        Out[i] = uint8_t(i);
    return Out;
}

Bytes SmallPng()
{
    // A 2 × 2 RGBA image at 8 bits per channel needs 2 × 2 × 4 = 16 pixel bytes.
    return PngWriter::Encode({2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(16, 0x40)});
}

Bytes CutPng()
{
    Bytes Png = SmallPng();
    // Dropping the last 20 bytes makes decoding run out of data, which logs "the image data ends
    // early".
    Png.resize(Png.size() - 20);
    return Png;
}

// Reads a version-7 tree whose root holds the one texture chunk, as the document loader does, so
// the chunk is made through the type registry and processed by the reader.
struct tLoadedTexture
{
    CRootChunk m_Root;
    CTextureChunk* m_pChunk = nullptr;
};

void ReadTexture(tLoadedTexture* pLoaded, const tNode& Node)
{
    // The texture node becomes the single child of a type-0 root written at version 7, matching
    // SetVersion below.
    const Bytes Body = ChunkFileBuilder::Body(tNode{0, "", {}, {Node}}, 7);
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Body.data(), Body.size()));
    pLoaded->m_Root.SetVersion(7);
    // These assertions return only from this helper, so callers must check m_pChunk themselves.
    ASSERT_TRUE(pLoaded->m_Root.Read(pStream.Get()));
    ASSERT_EQ(pLoaded->m_Root.GetChildCount(), 1u);
    pLoaded->m_pChunk = dynamic_cast<CTextureChunk*>(pLoaded->m_Root.GetChild(0));
    ASSERT_NE(pLoaded->m_pChunk, nullptr);
    ASSERT_NE(pLoaded->m_pChunk->GetTexture(), nullptr);
}

struct tLevelShape
{
    uint32_t m_Width;
    uint32_t m_Height;
    bool m_bHasAlpha;
    bool m_bHasPixels;
};

bool operator==(const tLevelShape& a, const tLevelShape& b)
{
    return a.m_Width == b.m_Width && a.m_Height == b.m_Height && a.m_bHasAlpha == b.m_bHasAlpha &&
           a.m_bHasPixels == b.m_bHasPixels;
}

std::ostream& operator<<(std::ostream& Out, const tLevelShape& Shape)
{
    return Out << Shape.m_Width << "x" << Shape.m_Height << (Shape.m_bHasAlpha ? " alpha" : "")
               << (Shape.m_bHasPixels ? " pixels" : " empty");
}

// A level left empty: no size, no alpha and no pixels.
const tLevelShape kEmpty = {0, 0, false, false};

struct ChunkCase
{
    const char* m_Name;
    uint16_t m_Format;
    uint32_t m_Width;
    uint32_t m_Height;
    std::vector<tNode> m_Children;
    std::vector<tLevelShape> m_Levels;
    std::vector<std::string> m_LogParts; // in this order in the log; none means nothing is logged
};

void PrintTo(const ChunkCase& c, std::ostream* pOut)
{
    *pOut << c.m_Name;
}

std::vector<tNode> ManyRawLevels(size_t Count, size_t Bytes)
{
    return std::vector<tNode>(Count, Level(RawBytes(Bytes)));
}

std::vector<tLevelShape> LevelsBeyondTheTopBit()
{
    // With width and height 0xFFFFFFFF, level i is 0xFFFFFFFF >> i. Level 30 is 3 × 3 and needs 36
    // of the 4 bytes, so it is empty. Level 31 is 1 × 1 and needs exactly 4, so it decodes. Levels
    // 32 and 33 would need a shift by 32 or more and come out 0 × 0.
    std::vector<tLevelShape> Shapes(34, kEmpty);
    Shapes[31] = {1, 1, true, true};
    Shapes[32] = Shapes[33] = {0, 0, true, false};
    return Shapes;
}

// Raw levels halve from the header size, so in ChildWithoutImageBytes level 1 of 2 × 2 is 1 × 1
// and its 4 bytes suffice. PNG levels take their size from the image, so level 4 of PngLevels is
// still 2 × 2. An unknown format logs once for each child.
const ChunkCase kChunkCases[] = {
    {"RawMipChain",
     CTextureChunk::kFormatRaw,
     256,
     128,
     {Level(RawBytes(256 * 128 * 4)), Level(RawBytes(128 * 64 * 4)), Level(RawBytes(64 * 32 * 4))},
     {{256, 128, true, true}, {128, 64, true, true}, {64, 32, true, true}},
     {}},
    {"RawWithoutChildren", CTextureChunk::kFormatRaw, 64, 64, {}, {}, {}},
    {"RawLevelShortOfBytes",
     CTextureChunk::kFormatRaw,
     4,
     4,
     {Level(RawBytes(4 * 4 * 4 - 1)), Level(RawBytes(2 * 2 * 4))},
     {kEmpty, {2, 2, true, true}},
     {"Texture grass level 0 left empty: 4 x 4 pixels need 64 bytes but only 63 are present"}},
    {"RawSizeBeyondLimit",
     CTextureChunk::kFormatRaw,
     0xFFFFFFFF,
     0xFFFFFFFF,
     {Level(RawBytes(64))},
     {kEmpty},
     {"level 0 left empty: 4294967295 x 4294967295 pixels is larger than"}},
    // Levels past the 32nd of a 32-bit size are empty, never a shift by 32 or more.
    {"RawLevelsBeyondTheTopBit",
     CTextureChunk::kFormatRaw,
     0xFFFFFFFF,
     0xFFFFFFFF,
     ManyRawLevels(34, 4),
     LevelsBeyondTheTopBit(),
     {"level 0 left empty", "level 30 left empty"}},
    {"PngLevels",
     CTextureChunk::kFormatPNG,
     2,
     2,
     {Level(SmallPng()), Level(Bytes{'G', 'I', 'F', '8', '9', 'a'}), Level(CutPng()), Level({}), Level(SmallPng())},
     {{2, 2, true, true}, kEmpty, kEmpty, kEmpty, {2, 2, true, true}},
     {"level 1 left empty: not a PNG image", "level 2 left empty: the image data ends early",
      "level 3 left empty: not a PNG image"}},
    {"PngDeclaringMoreThanItHolds",
     CTextureChunk::kFormatPNG,
     2,
     2,
     {Level(PngWriter::WithDeclaredSize(SmallPng(), 4000, 4000))},
     {kEmpty},
     {"level 0 left empty: 4000 x 4000 pixels cannot come from the"}},
    {"ChildWithoutImageBytes",
     CTextureChunk::kFormatRaw,
     2,
     2,
     {Element("not-an-image"), Level(RawBytes(4))},
     {kEmpty, {1, 1, true, true}},
     {"Texture grass level 0 left empty: its chunk (type 93) holds no image bytes"}},
    {"UnknownFormat",
     7,
     1,
     1,
     {Level(RawBytes(4)), Level(SmallPng())},
     {kEmpty, kEmpty},
     {"Unknown texture format 7 in texture grass!", "Unknown texture format 7 in texture grass!"}},
};

class TextureChunkTest : public testing::TestWithParam<ChunkCase>
{
};

TEST_P(TextureChunkTest, DecodesEachChildIntoItsLevel)
{
    const ChunkCase& c = GetParam();
    CLogCapture Log;
    tLoadedTexture Loaded;
    ReadTexture(&Loaded,
                tNode{CChunkTypes::kTexture, "grass", TextureHeader(c.m_Format, c.m_Width, c.m_Height), c.m_Children});
    CTextureChunk* pChunk = Loaded.m_pChunk;
    // ReadTexture's assertions do not stop this test, so the pointer is checked again.
    ASSERT_NE(pChunk, nullptr);
    EXPECT_EQ(pChunk->GetFormat(), c.m_Format);
    EXPECT_EQ(pChunk->GetWidth(), c.m_Width);
    EXPECT_EQ(pChunk->GetHeight(), c.m_Height);

    Texture* pTexture = pChunk->GetTexture();
    // Every child yields a level, decoded or empty, so levels and children match one to one.
    ASSERT_EQ(pTexture->GetLevelCount(), c.m_Levels.size());
    for (size_t i = 0; i < c.m_Levels.size(); ++i)
    {
        const CMipLevel* pLevel = pTexture->GetMipLevel(i);
        const tLevelShape Shape = {pLevel->GetWidth(), pLevel->GetHeight(), pLevel->HasAlpha(),
                                   pLevel->GetPixels() != nullptr};
        EXPECT_EQ(Shape, c.m_Levels[i]) << "level " << i;
    }

    const std::string Text = Log.Text();
    size_t From = 0;
    for (const std::string& Part : c.m_LogParts)
    {
        // Each search starts after the previous match, which enforces the listed order.
        const size_t Found = Text.find(Part, From);
        ASSERT_NE(Found, std::string::npos) << "missing '" << Part << "' in:\n" << Text;
        From = Found + Part.size();
    }
    if (c.m_LogParts.empty())
    {
        EXPECT_EQ(Text, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, TextureChunkTest, testing::ValuesIn(kChunkCases),
                         [](const testing::TestParamInfo<ChunkCase>& Info) { return Info.param.m_Name; });

struct HeaderCase
{
    const char* m_Name;
    Bytes m_Data;
    uint16_t m_Format;
    uint32_t m_Width;
    uint32_t m_Height;
};

void PrintTo(const HeaderCase& c, std::ostream* pOut)
{
    *pOut << c.m_Name;
}

// In the cut case the bytes 1,0 give format 1, the next two fill the filler, and 0x34,0x12 are the
// low bytes of the width. The missing bytes read as zero, giving width 0x1234 and height 0.
const HeaderCase kHeaderCases[] = {
    {"Whole", TextureHeader(0, 640, 480), 0, 640, 480},
    {"EmptyWindowZeroesEverything", {}, 0, 0, 0},
    {"CutInsideWidthReadsTheRestAsZero", {1, 0, 0, 0, 0x34, 0x12}, 1, 0x1234, 0},
};

class TextureHeaderTest : public testing::TestWithParam<HeaderCase>
{
};

TEST_P(TextureHeaderTest, ReadDataAlwaysSucceeds)
{
    const HeaderCase& c = GetParam();
    CTextureChunk Chunk;
    Strong<Stream> pData = Strong<Stream>::Adopt(new CMemoryStream(c.m_Data.data(), c.m_Data.size()));
    // ReadData reports success even when the data is short or empty.
    EXPECT_TRUE(Chunk.ReadData(pData.Get()));
    EXPECT_EQ(Chunk.GetFormat(), c.m_Format);
    EXPECT_EQ(Chunk.GetWidth(), c.m_Width);
    EXPECT_EQ(Chunk.GetHeight(), c.m_Height);
}

INSTANTIATE_TEST_SUITE_P(Headers, TextureHeaderTest, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& Info) { return Info.param.m_Name; });

TEST(TextureChunkTest, NewChunkIsRawWithNoTexture)
{
    CTextureChunk Chunk;
    EXPECT_EQ(Chunk.GetFormat(), CTextureChunk::kFormatRaw);
    EXPECT_EQ(Chunk.GetWidth(), 0u);
    EXPECT_EQ(Chunk.GetTexture(), nullptr);
}

// Processing again replaces the texture; the old one lives on only while someone holds it.
TEST(TextureChunkTest, ProcessReplacesTheTexture)
{
    tLoadedTexture Loaded;
    ReadTexture(&Loaded, tNode{CChunkTypes::kTexture, "t", TextureHeader(1, 1, 1), {Level(RawBytes(4))}});
    // This Strong keeps the first texture alive after Process replaces it.
    Strong<Texture> pFirst = Loaded.m_pChunk->GetTexture();
    Loaded.m_pChunk->Process();
    EXPECT_NE(Loaded.m_pChunk->GetTexture(), pFirst.Get());
    EXPECT_EQ(Loaded.m_pChunk->GetTexture()->GetWidth(), 1u);
    EXPECT_EQ(pFirst->GetWidth(), 1u);
}

// A texture in a binary document does not disturb the elements around it.
TEST(TextureChunkTest, DocumentWithTexturesStillLoads)
{
    CLogCapture Log;
    const tNode Texture{CChunkTypes::kTexture, "sky", TextureHeader(0, 2, 2), {Level(CutPng())}};
    // Written at version 8, with the texture placed before a sibling element.
    const Bytes File = PlainFile({Element("map", "", {}, {Texture, Element("object")})}, 8);
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(File.data(), File.size()));
    std::unique_ptr<CElementChunk> pDocument(CElementChunk::Load(pStream.Get()));
    ASSERT_NE(pDocument, nullptr);
    EXPECT_NE(pDocument->FirstChildElement("object"), nullptr);
    // The cut PNG is logged as an empty level, yet the sibling element still loads.
    EXPECT_NE(Log.Text().find("Texture sky level 0 left empty"), std::string::npos);
}
} // namespace
