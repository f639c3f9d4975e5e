/*
 * Tests the texture level's PNG and raw pixel loaders, then the texture's level lookup and
 * hardware-object handling. Each PNG case is built from a tImage description with Encode, decoded
 * through a memory stream placed after the first four bytes, and compared as packed ARGB values.
 * Damaged files come from cutting or altering one 16x16 sample image; each must fail with a reason
 * and leave the 1x1 image loaded before it untouched. Raw cases check byte counts, size limits and
 * byte order against bytes numbered 1, 2, 3 and so on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/Texture.h"
#include "tests/Engine/PngWriter.h"

using namespace Tarnwell3D;
using namespace PngWriter;

namespace
{
// Decodes a whole PNG file as a texture level does: the caller has read the first four bytes.
bool DecodePng(CMipLevel* pLevel, const Bytes& Png, std::string* pReason = nullptr)
{
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Png.data(), Png.size()));
    // std::min keeps the seek inside files shorter than four bytes, and the 4-byte
    // "OnlyTheSignatureStart" case lands exactly at its end. Since only this helper moves past the
    // first four bytes, the "SignatureTailWrong" case (byte 5 changed) shows that LoadPNG checks
    // the rest of the signature itself.
    pStream->Seek(std::min<long>(4, long(Png.size())), SEEK_SET);
    return pLevel->LoadPNG(pStream.Get(), pReason);
}

// Collects width times height packed values row after row; the width is cast to size_t before
// multiplying, and an empty level gives an empty vector.
std::vector<uint32_t> PixelsOf(const CMipLevel& Level)
{
    std::vector<uint32_t> Values;
    for (size_t i = 0; i < size_t(Level.GetWidth()) * Level.GetHeight(); ++i)
        Values.push_back(Level.GetPixels()[i].m_Value);
    return Values;
}

// Pixel i gets samples i*10, i*10+1 and i*10+2, so no two pixels match and a pixel put in the
// wrong place by interlacing would show; pixel 4 is (40, 41, 42). Only the encoding differs with
// bInterlaced, so both cases expect the same pixels.
tImage Rgb3x3(bool bInterlaced)
{
    tImage Image{3, 3, PNG_COLOR_TYPE_RGB, 8, {}};
    for (uint8_t i = 0; i < 9; ++i)
        Image.m_Samples.insert(Image.m_Samples.end(), {uint8_t(i * 10), uint8_t(i * 10 + 1), uint8_t(i * 10 + 2)});
    Image.m_bInterlaced = bInterlaced;
    return Image;
}

// Alpha 0xFF sits in the top byte, then red, green and blue; pixel 4 gives 0xFF28292A.
std::vector<uint32_t> Rgb3x3Pixels()
{
    std::vector<uint32_t> Values;
    for (uint32_t i = 0; i < 9; ++i)
        Values.push_back(0xFF000000u | (i * 10) << 16 | (i * 10 + 1) << 8 | (i * 10 + 2));
    return Values;
}

// The samples are the indices 1 then 0 into a two-entry palette. Alpha lists transparency for the
// first entries only, so with {0x80} entry 0 becomes 0x80010203 and the unlisted entry 1 stays
// opaque at 0xFF040506.
tImage Palette2x1(Bytes Alpha)
{
    tImage Image{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}};
    Image.m_Palette = {{1, 2, 3}, {4, 5, 6}};
    Image.m_PaletteAlpha = std::move(Alpha);
    return Image;
}

// One decode case: the image to encode, whether the level must report alpha, and every expected
// pixel.
struct DecodeCase
{
    const char* m_Name;
    tImage m_Image;
    bool m_bHasAlpha;
    std::vector<uint32_t> m_Pixels; // row after row, as CARGB values
};

// Lets GoogleTest print a failing case by its name rather than its bytes.
void PrintTo(const DecodeCase& c, std::ostream* pOut)
{
    *pOut << c.m_Name;
}

// Worked values: Grey1 0xA0 is 1010 0000, so the four 1-bit pixels are white, black, white, black;
// Grey2 0x1B is 00 01 10 11, and levels 0 to 3 scale by 85 to 0x00, 0x55, 0xAA, 0xFF; 16-bit cases
// keep only the high byte, so 0x1234 gives 0x12 and the 99s in Rgb16 are dropped; GreyAlpha puts
// alpha 60 (0x3C) above grey 50 (0x32).
const DecodeCase kDecodeCases[] = {
    {"Grey8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200}}, false, {0xFF000000, 0xFFC8C8C8}},
    {"Grey1ToBlackAndWhite",
     {4, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}},
     false,
     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}},
    {"Grey2ScaledUp", {4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}}, false, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
    {"Grey16KeepsHighByte", {1, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34}}, false, {0xFF121212}},
    {"GreyAlpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 60}}, true, {0x3C323232}},
    {"Rgb", {1, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30}}, false, {0xFF0A141E}},
    {"Rgb16", {1, 1, PNG_COLOR_TYPE_RGB, 16, {10, 99, 20, 99, 30, 99}}, false, {0xFF0A141E}},
    {"RgbAlpha", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 40}}, true, {0x280A141E}},
    {"RgbAlphaTwoRows", {1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8}}, true, {0x04010203, 0x08050607}},
    {"Palette", Palette2x1({}), false, {0xFF040506, 0xFF010203}},
    {"PaletteWithTransparency", Palette2x1({0x80}), true, {0xFF040506, 0x80010203}},
    {"Interlaced", Rgb3x3(true), false, Rgb3x3Pixels()},
    {"NotInterlaced", Rgb3x3(false), false, Rgb3x3Pixels()},
};

class PngDecodeTest : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(PngDecodeTest, GivesTheExpectedPixels)
{
    const DecodeCase& c = GetParam();
    const Bytes Png = Encode(c.m_Image);
    // An empty result means the writer could not encode the description, and decoding it would
    // test nothing.
    ASSERT_FALSE(Png.empty());
    CMipLevel Level;
    std::string Reason;
    // The decoder's reason is printed when it refuses a case that should load.
    ASSERT_TRUE(DecodePng(&Level, Png, &Reason)) << Reason;
    EXPECT_EQ(Level.GetWidth(), c.m_Image.m_Width);
    EXPECT_EQ(Level.GetHeight(), c.m_Image.m_Height);
    EXPECT_EQ(Level.HasAlpha(), c.m_bHasAlpha);
    EXPECT_EQ(PixelsOf(Level), c.m_Pixels);
}

// The name lambda uses m_Name, so each case name must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Images, PngDecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& Info) { return Info.param.m_Name; });

// A sample image large enough that cutting it lands in each part of the file.
Bytes SamplePng()
{
    // The sample i*7 + i/13 (i = 13 gives 92) avoids a short repeating pattern across the 1024
    // RGBA samples.
    tImage Image{16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
    for (size_t i = 0; i < 16 * 16 * 4; ++i)
        Image.m_Samples.push_back(uint8_t(i * 7 + i / 13));
    return Encode(Image);
}

// Taken by value and shortened; a Length beyond the file leaves it whole.
Bytes CutAt(Bytes Png, size_t Length)
{
    Png.resize(std::min(Length, Png.size()));
    return Png;
}

// FindChunk gives the offset of the chunk's length field, so cutting there drops the whole chunk
// and everything after it.
Bytes CutBeforeChunk(const char* pszType)
{
    const Bytes Png = SamplePng();
    return CutAt(Png, FindChunk(Png, pszType));
}

// Plus 12 passes the 4-byte length, the 4-byte type and 4 data bytes, so the cut falls inside the
// data of any chunk longer than that.
Bytes CutInsideChunk(const char* pszType)
{
    const Bytes Png = SamplePng();
    return CutAt(Png, FindChunk(Png, pszType) + 12);
}

// XOR with 0x5A always changes the byte. With bFixChecksums the CRCs are recomputed, so only a
// content check can catch the change; without it, a change inside a chunk breaks its CRC.
Bytes WithByteChanged(size_t Offset, bool bFixChecksums)
{
    Bytes Png = SamplePng();
    Png[Offset] ^= 0x5A;
    if (bFixChecksums)
        FixChecksums(Png);
    return Png;
}

Bytes WithChecksumChanged(const char* pszType)
{
    Bytes Png = SamplePng();
    const size_t Chunk = FindChunk(Png, pszType);
    // The CRC follows the 8 header bytes and the data length read from the length field; flipping
    // bit 0 of its first byte makes it wrong.
    Png[Chunk + 8 + GetU32BE(Png, Chunk)] ^= 0x01;
    return Png;
}

Bytes DamagedImageData()
{
    Bytes Png = SamplePng();
    // Plus 8 skips length and type, reaching the first data byte of the IDAT chunk.
    const size_t Data = FindChunk(Png, "IDAT") + 8;
    for (size_t i = 2; i < 20; ++i) // past the zlib header, into the deflate blocks
        Png[Data + i] = 0xFF;
    // Recomputing the CRCs means only inflating the data can fail.
    FixChecksums(Png);
    return Png;
}

Bytes WithColourType(uint8_t ColourType)
{
    Bytes Png = SamplePng();
    // Offset 25 is the IHDR colour type: 8 signature bytes, 8 chunk header bytes, then width 4,
    // height 4 and bit depth 1. PNG defines no colour type 5.
    Png[25] = ColourType;
    FixChecksums(Png);
    return Png;
}

struct BadCase
{
    const char* m_Name;
    Bytes m_Png;
    const char* m_ReasonPart; // empty: any reason
};

void PrintTo(const BadCase& c, std::ostream* pOut)
{
    *pOut << c.m_Name;
}

// Offset 6 falls inside the 8-byte signature and offset 20 inside the IHDR data (16 to 28). Offset
// 18 is a width byte, and its CRC is left stale. 8192 x 8192 is 67108864 pixels and must hit a
// size limit. 4096 x 4096 is 16777216 pixels, and it must instead be refused because the sample's
// bytes cannot hold that many.
const BadCase kBadCases[] = {
    {"OnlyTheSignatureStart", CutAt(SamplePng(), 4), "ends early"},
    {"CutInsideSignature", CutAt(SamplePng(), 6), "ends early"},
    {"CutInsideHeader", CutAt(SamplePng(), 20), "ends early"},
    {"CutBeforeImageData", CutBeforeChunk("IDAT"), "ends early"},
    {"CutInsideImageData", CutInsideChunk("IDAT"), "ends early"},
    {"CutBeforeEnd", CutBeforeChunk("IEND"), "ends early"},
    {"SignatureTailWrong", WithByteChanged(5, false), ""},
    {"HeaderChangedUnderItsChecksum", WithByteChanged(18, false), "CRC"},
    {"ImageDataChecksumWrong", WithChecksumChanged("IDAT"), "CRC"},
    {"ImageDataUndecodable", DamagedImageData(), ""},
    {"UnknownColourType", WithColourType(5), ""},
    {"WiderThanAnySide", WithDeclaredSize(SamplePng(), CMipLevel::kMaxSide + 1, 1), "larger than"},
    {"TallerThanAnySide", WithDeclaredSize(SamplePng(), 1, 1000000), "larger than"},
    {"MorePixelsThanAllowed", WithDeclaredSize(SamplePng(), 8192, 8192), "larger than"},
    {"MorePixelsThanTheBytesHold", WithDeclaredSize(SamplePng(), 4096, 4096), "cannot come from"},
    {"ZeroWidth", WithDeclaredSize(SamplePng(), 0, 16), ""},
};

class PngRefusedTest : public testing::TestWithParam<BadCase>
{
};

// A damaged or oversized image fails with a reason and leaves what the level held before.
TEST_P(PngRefusedTest, FailsAndKeepsTheLevel)
{
    const BadCase& c = GetParam();
    CMipLevel Level;
    // A known 1x1 grey image of value 7 is loaded first, so the test can tell whether a refused
    // file changed the level; it reads back as 0xFF070707.
    ASSERT_TRUE(DecodePng(&Level, Encode({1, 1, PNG_COLOR_TYPE_GRAY, 8, {7}})));
    std::string Reason;
    EXPECT_FALSE(DecodePng(&Level, c.m_Png, &Reason));
    EXPECT_FALSE(Reason.empty());
    // find of an empty m_ReasonPart matches at position 0, which is how an empty part accepts any
    // reason.
    EXPECT_NE(Reason.find(c.m_ReasonPart), std::string::npos) << Reason;
    EXPECT_EQ(Level.GetWidth(), 1u);
    EXPECT_EQ(Level.GetHeight(), 1u);
    EXPECT_EQ(PixelsOf(Level), std::vector<uint32_t>{0xFF070707});
}

INSTANTIATE_TEST_SUITE_P(Images, PngRefusedTest, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& Info) { return Info.param.m_Name; });

// Requested size, how many bytes the stream holds, and whether LoadRaw must succeed.
struct RawCase
{
    const char* m_Name;
    uint32_t m_Width;
    uint32_t m_Height;
    size_t m_BytesPresent;
    bool m_bLoads;
};

void PrintTo(const RawCase& c, std::ostream* pOut)
{
    *pOut << c.m_Name;
}

// Each pixel takes 4 bytes, so 2x2 needs 16: 15 fails and 20 leaves 4 unread. A zero area loads
// from no bytes. In CountThatWouldWrap, 0x80000000 squared is 2^62, whose low 32 bits are 0, so a
// 32-bit count would see the 16 bytes as enough.
const RawCase kRawCases[] = {
    {"Exact", 2, 2, 16, true},
    {"ExtraBytesIgnored", 2, 2, 20, true},
    {"OneByteShort", 2, 2, 15, false},
    {"Empty", 0, 0, 0, true},
    {"ZeroHeight", 5, 0, 0, true},
    {"NoBytes", 1, 1, 0, false},
    {"SideBeyondLimit", CMipLevel::kMaxSide + 1, 1, 4 * (CMipLevel::kMaxSide + 1), false},
    // The pixel count would wrap to a small number in 32 bits.
    {"CountThatWouldWrap", 0x80000000u, 0x80000000u, 16, false},
};

class RawLoadTest : public testing::TestWithParam<RawCase>
{
};

TEST_P(RawLoadTest, LoadsOnlyWhatTheBytesHold)
{
    const RawCase& c = GetParam();
    Bytes Data(c.m_BytesPresent);
    // Bytes numbered from 1 make every byte differ and none of them zero.
    for (size_t i = 0; i < Data.size(); ++i)
        Data[i] = uint8_t(i + 1);
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Data.data(), Data.size()));
    CMipLevel Level;
    std::string Reason;
    ASSERT_EQ(Level.LoadRaw(pStream.Get(), c.m_Width, c.m_Height, &Reason), c.m_bLoads) << Reason;
    // A refused load must explain itself and leave the level empty, with zero width and no pixel
    // buffer.
    if (!c.m_bLoads)
    {
        EXPECT_FALSE(Reason.empty());
        EXPECT_EQ(Level.GetWidth(), 0u);
        EXPECT_EQ(Level.GetPixels(), nullptr);
        return;
    }
    EXPECT_EQ(Level.GetWidth(), c.m_Width);
    EXPECT_EQ(Level.GetHeight(), c.m_Height);
    // Raw data always counts as having alpha, even when no pixels are loaded.
    EXPECT_TRUE(Level.HasAlpha());
    const size_t Pixels = size_t(c.m_Width) * c.m_Height;
    // The first pixel's bytes 1, 2, 3, 4 give CARGB(4, 3, 2, 1).
    for (size_t i = 0; i < Pixels; ++i) // little-endian bytes: blue, green, red, alpha
        EXPECT_EQ(Level.GetPixels()[i].m_Value,
                  CARGB(Data[i * 4 + 3], Data[i * 4 + 2], Data[i * 4 + 1], Data[i * 4]).m_Value);
}

INSTANTIATE_TEST_SUITE_P(Levels, RawLoadTest, testing::ValuesIn(kRawCases),
                         [](const testing::TestParamInfo<RawCase>& Info) { return Info.param.m_Name; });

TEST(TextureTest, ReportsTheCurrentLevelAndNothingBeyondTheLast)
{
    // Texture(0) has no level 0, so the size and alpha queries must cope with no levels.
    Strong<Texture> pEmpty = Strong<Texture>::Adopt(new Texture(0));
    EXPECT_EQ(pEmpty->GetWidth(), 0u);
    EXPECT_FALSE(pEmpty->HasAlpha());
    EXPECT_EQ(pEmpty->GetMipLevel(0), nullptr);

    Strong<Texture> pTexture = Strong<Texture>::Adopt(new Texture(2));
    // 3 x 2 pixels at 4 bytes each is 24 bytes.
    const Bytes Pixels(3 * 2 * 4, 0x11);
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Pixels.data(), Pixels.size()));
    ASSERT_TRUE(pTexture->GetMipLevel(0)->LoadRaw(pStream.Get(), 3, 2));
    // The texture's size and alpha follow level 0.
    EXPECT_EQ(pTexture->GetWidth(), 3u);
    EXPECT_EQ(pTexture->GetHeight(), 2u);
    EXPECT_TRUE(pTexture->HasAlpha());
    EXPECT_NE(pTexture->GetMipLevel(1), nullptr);
    // Texture(2) has levels 0 and 1, and index 2 is past the last.
    EXPECT_EQ(pTexture->GetMipLevel(2), nullptr);
    // Copying into a texture with no levels is refused.
    EXPECT_FALSE(pTexture->CopyTo(pEmpty.Get()));
}

// Raises *pAlive when built and lowers it when destroyed, so the counter shows how many hardware
// objects are alive.
class CCountedObject : public CBase
{
public:
    explicit CCountedObject(int* pAlive) : m_pAlive(pAlive) { ++*m_pAlive; }
    ~CCountedObject() override { --*m_pAlive; }

private:
    int* m_pAlive;
};

TEST(TextureTest, ResourceDeletesItsHardwareObjectButNeverItself)
{
    int Alive = 0;
    Strong<Texture> pTexture = Strong<Texture>::Adopt(new Texture(0));
    pTexture->SetHWResource(new CCountedObject(&Alive));
    pTexture->SetHWResource(new CCountedObject(&Alive)); // replacing deletes the old one
    EXPECT_EQ(Alive, 1);
    pTexture->DeleteHWResource();
    EXPECT_EQ(Alive, 0);
    EXPECT_EQ(pTexture->GetHWResource(), nullptr);

    // The texture is set as its own hardware object; DeleteHWResource must clear the pointer
    // without destroying the texture, which stays usable.
    pTexture->SetHWResource(pTexture.Get());
    pTexture->DeleteHWResource(); // would free the texture under its own reference
    EXPECT_EQ(pTexture->GetHWResource(), nullptr);
    EXPECT_TRUE(pTexture->IsReadyToUse());

    pTexture->SetHWResource(new CCountedObject(&Alive));
    // Dropping the only reference destroys the texture, and the counter back at 0 shows the
    // hardware object was deleted with it.
    pTexture.Reset();
    EXPECT_EQ(Alive, 0);
}
} // namespace
