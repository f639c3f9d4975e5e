// Images held in memory: CARGB colours, CMipLevel (one decoded level: PNG or raw pixels) and the
// Resource -> Surface -> Texture classes that keep a texture's levels. The server draws nothing:
// a texture lives as long as the texture chunk that decoded it (TextureChunk.h). Not synchronised:
// one thread at a time (the main thread in the server).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{
class Stream;

// A colour as one 32-bit value: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7
// (in little-endian memory: blue, green, red, alpha).
class CARGB
{
public:
    CARGB() = default;
    constexpr explicit CARGB(uint32_t Value) : m_Value(Value) {}
    constexpr CARGB(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue)
        : m_Value(uint32_t(Alpha) << 24 | uint32_t(Red) << 16 | uint32_t(Green) << 8 | Blue)
    {
    }

    uint8_t GetAlpha() const { return uint8_t(m_Value >> 24); }
    uint8_t GetRed() const { return uint8_t(m_Value >> 16); }
    uint8_t GetGreen() const { return uint8_t(m_Value >> 8); }
    uint8_t GetBlue() const { return uint8_t(m_Value); }

    uint32_t m_Value = 0;
};
static_assert(sizeof(CARGB) == 4, "raw texture levels are copied straight into CARGB buffers");

// One level of an image: width x height CARGB values, row after row from the top. The loaders
// check every size taken from the image against the bytes present and against the largest image
// the engine accepts before they allocate anything, and leave the level as it was when they fail.
class CMipLevel
{
public:
    // The largest image accepted: no side above kMaxSide, no more than kMaxPixels pixels (64 MiB).
    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint64_t kMaxPixels = uint64_t(4096) * 4096;

    // Takes width x height raw CARGB pixels from the start of the stream; the level has alpha.
    // False (reason set when pReason is not null) when the stream holds fewer bytes than the
    // level needs or the size is beyond the limits.
    bool LoadRaw(Stream* pStream, uint32_t Width, uint32_t Height, std::string* pReason = nullptr);
    // Decodes a PNG image whose first four signature bytes the caller has already consumed.
    // False (reason set when pReason is not null) for an image that is damaged, truncated or
    // beyond the limits. When the decoder itself cannot be set up the level becomes empty and
    // true is returned.
    bool LoadPNG(Stream* pStream, std::string* pReason = nullptr);

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    bool HasAlpha() const { return m_bHasAlpha; }
    // Null while the level holds no pixels; borrowed for the level's lifetime.
    const CARGB* GetPixels() const { return m_pPixels.get(); }

    // False with a reason when a level of this size is beyond the limits.
    static bool CheckSize(uint64_t Width, uint64_t Height, std::string* pReason);

private:
    void Assign(uint32_t Width, uint32_t Height, bool bHasAlpha, std::unique_ptr<CARGB[]> pPixels);

    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    bool m_bHasAlpha = false;
    std::unique_ptr<CARGB[]> m_pPixels;
};

// A graphics resource that may own one hardware object. The server never makes one; the link is
// kept so a resource deletes what it was given.
class Resource : public Identifiable
{
public:
    ~Resource() override;

    // Deletes the hardware object unless it is the resource itself, and clears the link.
    virtual void DeleteHWResource();
    virtual bool IsReadyToUse();

    // The resource takes ownership of the object (it may be the resource itself).
    void SetHWResource(CBase* pObject);
    CBase* GetHWResource() const { return m_pHWResource; }

private:
    CBase* m_pHWResource = nullptr;
};

class Surface : public Resource
{
};

// A texture: its levels (level 0 the largest) and the index of the current one.
class Texture : public Surface
{
public:
    // Starts with LevelCount empty levels.
    explicit Texture(size_t LevelCount);

    // Those of the current level; 0 and false while the texture has no levels.
    virtual uint32_t GetWidth() const;
    virtual uint32_t GetHeight() const;
    virtual bool HasAlpha() const;
    // Nothing is ever drawn or copied in the server: returns false.
    virtual bool CopyTo(Surface* pTarget);
    // The level at the index, or null beyond the last; borrowed for the texture's lifetime.
    virtual CMipLevel* GetMipLevel(size_t Index);
    // Hooks for a renderer; the server has none, so they do nothing.
    virtual void Process(float Delta);
    virtual void UpdateLevel(size_t Index);

    size_t GetLevelCount() const { return m_Levels.size(); }
    size_t GetCurrentLevel() const { return m_CurrentLevel; }

private:
    const CMipLevel* CurrentLevel() const;

    size_t m_CurrentLevel = 0;
    std::vector<CMipLevel> m_Levels;
};
} // namespace Tarnwell3D
