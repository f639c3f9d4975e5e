// Decoded images and their levels, kept for the texture chunks that read them.
#include "Engine/Texture.h"

#include "Engine/ByteOrder.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{
// Loads raw pixel levels and holds a texture's levels. Every loader first checks the size with
// CheckSize, which tests the sides before the product, so Width * Height stays far from overflow;
// 8192 x 8192 passes the side limit, but its 67,108,864 pixels exceed 16,777,216. Only after full
// success are the pixels handed to Assign, so a failed load leaves the level as it was. Texture
// answers from its current level and gives 0, false or null when that index is out of range, and
// Resource owns at most one hardware object.
bool CMipLevel::CheckSize(uint64_t Width, uint64_t Height, std::string* pReason)
{
    if (Width <= kMaxSide && Height <= kMaxSide && Width * Height <= kMaxPixels)
        return true;
    if (pReason != nullptr)
        *pReason = std::to_string(Width) + " x " + std::to_string(Height) + " pixels is larger than the " +
                   std::to_string(kMaxPixels) + " pixels or " + std::to_string(kMaxSide) +
                   " pixels a side a level may have";
    return false;
}

bool CMipLevel::LoadRaw(Stream* pStream, uint32_t Width, uint32_t Height, std::string* pReason)
{
    if (!CheckSize(Width, Height, pReason))
        return false;
    const size_t Pixels = size_t(Width) * Height;
    // The limit is 16,777,216 pixels of 4 bytes each, so Needed stays within 64 MiB; a 4 x 2 level
    // needs 32 bytes.
    const size_t Needed = Pixels * sizeof(CARGB);
    const size_t Present = pStream->GetRemaining();
    if (Present < Needed)
    {
        if (pReason != nullptr)
            *pReason = std::to_string(Width) + " x " + std::to_string(Height) + " pixels need " +
                       std::to_string(Needed) + " bytes but only " + std::to_string(Present) + " are present";
        return false;
    }
    // A level with a zero side allocates nothing and is stored with null pixels, still marked as
    // having alpha.
    std::unique_ptr<CARGB[]> pPixels(Pixels != 0 ? new CARGB[Pixels] : nullptr);
    if (Pixels != 0)
    {
        unsigned char* pBytes = reinterpret_cast<unsigned char*>(pPixels.get());
        if (pStream->Read(pBytes, Needed) != Needed)
        {
            if (pReason != nullptr)
                *pReason = "the pixel bytes could not be read";
            return false;
        }
        for (size_t i = 0; i < Pixels; ++i) // a no-op on little-endian hosts
            FromLittleEndian(pBytes + i * sizeof(CARGB), &pPixels[i].m_Value, sizeof(CARGB));
    }
    Assign(Width, Height, true, std::move(pPixels));
    return true;
}

void CMipLevel::Assign(uint32_t Width, uint32_t Height, bool bHasAlpha, std::unique_ptr<CARGB[]> pPixels)
{
    m_Width = Width;
    m_Height = Height;
    m_bHasAlpha = bHasAlpha;
    m_pPixels = std::move(pPixels);
}

Resource::~Resource()
{
    DeleteHWResource();
}

void Resource::DeleteHWResource()
{
    // The resource may be its own hardware object, and deleting it here would destroy the object
    // from inside its own destructor.
    if (m_pHWResource != this)
        delete m_pHWResource;
    m_pHWResource = nullptr;
}

bool Resource::IsReadyToUse()
{
    return true;
}

void Resource::SetHWResource(CBase* pObject)
{
    // Without this check, setting the current object again would delete it and keep a dangling
    // pointer.
    if (pObject == m_pHWResource)
        return;
    DeleteHWResource();
    m_pHWResource = pObject;
}

Texture::Texture(size_t LevelCount) : m_Levels(LevelCount) {}

const CMipLevel* Texture::CurrentLevel() const
{
    return m_CurrentLevel < m_Levels.size() ? &m_Levels[m_CurrentLevel] : nullptr;
}

uint32_t Texture::GetWidth() const
{
    const CMipLevel* pLevel = CurrentLevel();
    return pLevel != nullptr ? pLevel->GetWidth() : 0;
}

uint32_t Texture::GetHeight() const
{
    const CMipLevel* pLevel = CurrentLevel();
    return pLevel != nullptr ? pLevel->GetHeight() : 0;
}

bool Texture::HasAlpha() const
{
    const CMipLevel* pLevel = CurrentLevel();
    return pLevel != nullptr && pLevel->HasAlpha();
}

bool Texture::CopyTo(Surface*)
{
    return false;
}

CMipLevel* Texture::GetMipLevel(size_t Index)
{
    return Index < m_Levels.size() ? &m_Levels[Index] : nullptr;
}

void Texture::Process(float) {}

void Texture::UpdateLevel(size_t) {}
} // namespace Tarnwell3D
