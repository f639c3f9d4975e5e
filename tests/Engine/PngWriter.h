// Test and fuzz helper: makes small PNG images in memory with libpng's writer, and damages them
// in controlled ways (cut, patched header, recomputed checksums) so the decoder can be checked
// against fixtures made here rather than against image files from elsewhere.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace PngWriter
{
typedef std::vector<uint8_t> Bytes;

struct tImage
{
    uint32_t m_Width;
    uint32_t m_Height;
    int m_ColourType; // PNG_COLOR_TYPE_*
    int m_BitDepth;
    // Samples row after row as the file stores them: packed below 8 bits, big-endian at 16.
    Bytes m_Samples;
    std::vector<png_color> m_Palette = {};
    Bytes m_PaletteAlpha = {}; // a transparency chunk for the first entries of the palette
    bool m_bInterlaced = false;
};

// Bytes per row of samples in the file's packing.
inline size_t RowBytes(const tImage& Image)
{
    const int Channels = Image.m_ColourType == PNG_COLOR_TYPE_GRAY || Image.m_ColourType == PNG_COLOR_TYPE_PALETTE ? 1
                         : Image.m_ColourType == PNG_COLOR_TYPE_GRAY_ALPHA                                         ? 2
                         : Image.m_ColourType == PNG_COLOR_TYPE_RGB                                                ? 3
                                                                                                                   : 4;
    return (size_t(Image.m_Width) * Channels * Image.m_BitDepth + 7) / 8;
}

inline void AppendToBytes(png_structp pPng, png_bytep pData, size_t Length)
{
    Bytes* pOut = static_cast<Bytes*>(png_get_io_ptr(pPng));
    pOut->insert(pOut->end(), pData, pData + Length);
}

inline void FlushNothing(png_structp) {}

// Fills pOut with the encoded image; false when libpng refuses the description.
inline bool EncodeInto(const tImage& Image, png_structp pPng, png_infop pInfo, png_bytepp ppRows, Bytes* pOut)
{
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    png_set_write_fn(pPng, pOut, AppendToBytes, FlushNothing);
    png_set_IHDR(pPng, pInfo, Image.m_Width, Image.m_Height, Image.m_BitDepth, Image.m_ColourType,
                 Image.m_bInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!Image.m_Palette.empty())
        png_set_PLTE(pPng, pInfo, Image.m_Palette.data(), int(Image.m_Palette.size()));
    if (!Image.m_PaletteAlpha.empty())
        png_set_tRNS(pPng, pInfo, Image.m_PaletteAlpha.data(), int(Image.m_PaletteAlpha.size()), nullptr);
    png_write_info(pPng, pInfo);
    png_write_image(pPng, ppRows);
    png_write_end(pPng, pInfo);
    return true;
}

// The whole file, signature included; empty when the description is not a valid PNG.
inline Bytes Encode(const tImage& Image)
{
    Bytes Samples = Image.m_Samples;
    Samples.resize(RowBytes(Image) * Image.m_Height);
    std::vector<png_bytep> Rows(Image.m_Height);
    for (uint32_t y = 0; y < Image.m_Height; ++y)
        Rows[y] = Samples.data() + y * RowBytes(Image);

    Bytes Out;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    if (!EncodeInto(Image, pPng, pInfo, Rows.data(), &Out))
        Out.clear();
    png_destroy_write_struct(&pPng, &pInfo);
    return Out;
}

inline uint32_t GetU32BE(const Bytes& Data, size_t Offset)
{
    return uint32_t(Data[Offset]) << 24 | uint32_t(Data[Offset + 1]) << 16 | uint32_t(Data[Offset + 2]) << 8 |
           Data[Offset + 3];
}

inline void PutU32BE(Bytes& Data, size_t Offset, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Data[Offset + i] = uint8_t(Value >> (24 - 8 * i));
}

// Rewrites the checksum of every whole chunk, so damage made on purpose reaches the decoder
// instead of stopping at the checksum test.
inline void FixChecksums(Bytes& Png)
{
    for (size_t Offset = 8; Offset + 12 <= Png.size();)
    {
        const uint32_t Length = GetU32BE(Png, Offset);
        if (Length > Png.size() - Offset - 12)
            return;
        const uint32_t Checksum = uint32_t(crc32(0, Png.data() + Offset + 4, uInt(Length + 4)));
        PutU32BE(Png, Offset + 8 + Length, Checksum);
        Offset += 12 + size_t(Length);
    }
}

// The header's width and height (the first chunk's first eight bytes) with a valid checksum.
inline Bytes WithDeclaredSize(Bytes Png, uint32_t Width, uint32_t Height)
{
    PutU32BE(Png, 16, Width);
    PutU32BE(Png, 20, Height);
    FixChecksums(Png);
    return Png;
}

// The offset of the first chunk of the given type (its length field), or the file's size.
inline size_t FindChunk(const Bytes& Png, const char* pszType)
{
    for (size_t Offset = 8; Offset + 8 <= Png.size(); Offset += 12 + size_t(GetU32BE(Png, Offset)))
    {
        if (Png[Offset + 4] == uint8_t(pszType[0]) && Png[Offset + 5] == uint8_t(pszType[1]) &&
            Png[Offset + 6] == uint8_t(pszType[2]) && Png[Offset + 7] == uint8_t(pszType[3]))
            return Offset;
        if (GetU32BE(Png, Offset) > Png.size())
            break;
    }
    return Png.size();
}
} // namespace PngWriter
