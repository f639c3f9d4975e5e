// CMipLevel::LoadPNG: PNG decoding through libpng. libpng reports errors by longjmp, so every
// call into it sits in a small function of its own (ReadLayout, ReadRows) that holds no C++
// object with a destructor; the buffers live in LoadPNG, which libpng never jumps across.
#include <csetjmp>
#include <png.h>

#include "Engine/Stream.h"
#include "Engine/Texture.h"

namespace Tarnwell3D
{
namespace
{
// Deflate never expands a stream by more than this factor, so an image whose raw samples exceed
// the bytes present times this cannot be complete, and is refused before its rows are allocated.
constexpr uint64_t kMaxInflateRatio = 1032;

struct tPngSource
{
    Stream* m_pStream;
    uint64_t m_PresentBytes;
    std::string m_Error;
};

// The image as the transforms deliver it: 8-bit samples, blue before red.
struct tPngLayout
{
    uint32_t m_Width;
    uint32_t m_Height;
    int m_ColourType;
    size_t m_RowBytes;
};

// Owns libpng's read structures for one decode.
struct tPngReader
{
    png_structp m_pPng = nullptr;
    png_infop m_pInfo = nullptr;
    ~tPngReader() { png_destroy_read_struct(&m_pPng, m_pInfo != nullptr ? &m_pInfo : nullptr, nullptr); }
};

void ReadFromStream(png_structp pPng, png_bytep pOut, size_t Length)
{
    tPngSource* pSource = static_cast<tPngSource*>(png_get_io_ptr(pPng));
    if (pSource->m_pStream->Read(pOut, Length) != Length)
        png_error(pPng, "the image data ends early");
}

void OnPngError(png_structp pPng, png_const_charp pszMessage)
{
    tPngSource* pSource = static_cast<tPngSource*>(png_get_error_ptr(pPng));
    pSource->m_Error = pszMessage;
    png_longjmp(pPng, 1);
}

void OnPngWarning(png_structp, png_const_charp) {} // libpng carries on after these; nothing is lost

// The image's size against the limits and against what the bytes present can inflate to.
bool CheckImage(png_structp pPng, png_infop pInfo, tPngSource* pSource)
{
    const uint64_t Width = png_get_image_width(pPng, pInfo);
    const uint64_t Height = png_get_image_height(pPng, pInfo);
    if (!CMipLevel::CheckSize(Width, Height, &pSource->m_Error))
        return false;
    const uint64_t SampleBits = uint64_t(png_get_bit_depth(pPng, pInfo)) * png_get_channels(pPng, pInfo);
    const uint64_t RawBytes = (Width * Height * SampleBits + 7) / 8;
    if (RawBytes <= pSource->m_PresentBytes * kMaxInflateRatio)
        return true;
    pSource->m_Error = std::to_string(Width) + " x " + std::to_string(Height) + " pixels cannot come from the " +
                       std::to_string(pSource->m_PresentBytes) + " bytes present";
    return false;
}

// Reads the header, checks the size and sets the transforms. False with the source's error set.
bool ReadLayout(png_structp pPng, png_infop pInfo, tPngSource* pSource, tPngLayout* pLayout)
{
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    png_read_info(pPng, pInfo);
    if (!CheckImage(pPng, pInfo, pSource))
        return false;
    png_set_strip_16(pPng);
    png_set_packing(pPng);
    png_set_expand(pPng); // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_bgr(pPng);
    png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);
    pLayout->m_Width = png_get_image_width(pPng, pInfo);
    pLayout->m_Height = png_get_image_height(pPng, pInfo);
    pLayout->m_ColourType = png_get_color_type(pPng, pInfo);
    pLayout->m_RowBytes = png_get_rowbytes(pPng, pInfo);
    return true;
}

bool ReadRows(png_structp pPng, png_infop pInfo, png_bytepp ppRows)
{
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    png_read_image(pPng, ppRows);
    png_read_end(pPng, pInfo);
    return true;
}

size_t ChannelsOf(int ColourType)
{
    switch (ColourType)
    {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// Widens one decoded row, which fills the start of its own CARGB row, in place. Going from the
// last pixel to the first, no pixel is written before its samples have been read.
void WidenRow(CARGB* pRow, uint32_t Width, int ColourType)
{
    const unsigned char* pSamples = reinterpret_cast<const unsigned char*>(pRow);
    const size_t Channels = ChannelsOf(ColourType);
    for (size_t x = Width; x-- > 0;)
    {
        const unsigned char* s = pSamples + x * Channels;
        switch (ColourType)
        {
        case PNG_COLOR_TYPE_GRAY:
            pRow[x] = CARGB(255, s[0], s[0], s[0]);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            pRow[x] = CARGB(s[1], s[0], s[0], s[0]);
            break;
        case PNG_COLOR_TYPE_RGB:
            pRow[x] = CARGB(255, s[2], s[1], s[0]);
            break;
        default:
            pRow[x] = CARGB(s[3], s[2], s[1], s[0]);
            break;
        }
    }
}

// Ancillary chunks do not change the pixels; skipping them keeps their buffers from being made.
void SkipAncillaryChunks(png_structp pPng)
{
#ifdef PNG_HANDLE_AS_UNKNOWN_SUPPORTED
    png_set_keep_unknown_chunks(pPng, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#endif
}
} // namespace

bool CMipLevel::LoadPNG(Stream* pStream, std::string* pReason)
{
    tPngSource Source{pStream, pStream->GetRemaining(), {}};
    tPngReader Reader;
    Reader.m_pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Source, OnPngError, OnPngWarning);
    if (Reader.m_pPng != nullptr)
        Reader.m_pInfo = png_create_info_struct(Reader.m_pPng);
    if (Reader.m_pInfo == nullptr)
    {
        Assign(0, 0, false, nullptr);
        return true;
    }
    png_set_read_fn(Reader.m_pPng, &Source, ReadFromStream);
    png_set_sig_bytes(Reader.m_pPng, 4);
    SkipAncillaryChunks(Reader.m_pPng);

    tPngLayout Layout{};
    bool bDecoded = ReadLayout(Reader.m_pPng, Reader.m_pInfo, &Source, &Layout);
    if (bDecoded && (ChannelsOf(Layout.m_ColourType) == 0 || Layout.m_RowBytes > size_t(Layout.m_Width) * 4))
    {
        Source.m_Error = "colour type " + std::to_string(Layout.m_ColourType) + " cannot be shown";
        bDecoded = false;
    }
    std::unique_ptr<CARGB[]> pPixels;
    if (bDecoded)
    {
        // Each row is decoded straight into its place in the level and widened there.
        pPixels.reset(new CARGB[size_t(Layout.m_Width) * Layout.m_Height]);
        std::vector<png_bytep> Rows(Layout.m_Height);
        for (uint32_t y = 0; y < Layout.m_Height; ++y)
            Rows[y] = reinterpret_cast<png_bytep>(&pPixels[size_t(y) * Layout.m_Width]);
        bDecoded = ReadRows(Reader.m_pPng, Reader.m_pInfo, Rows.data());
    }
    if (!bDecoded)
    {
        if (pReason != nullptr)
            *pReason = Source.m_Error;
        return false;
    }
    for (uint32_t y = 0; y < Layout.m_Height; ++y)
        WidenRow(&pPixels[size_t(y) * Layout.m_Width], Layout.m_Width, Layout.m_ColourType);
    const bool bHasAlpha = (Layout.m_ColourType & PNG_COLOR_MASK_ALPHA) != 0;
    Assign(Layout.m_Width, Layout.m_Height, bHasAlpha, std::move(pPixels));
    return true;
}
} // namespace Tarnwell3D
