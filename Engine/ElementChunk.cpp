// Document elements: loading a tree from the binary form or from XML, and their attributes.
#include "Engine/ElementChunk.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "Engine/BinaryReader.h"
#include "Engine/ChunkTypes.h"
#include "Engine/MemoryStream.h"
#include "Engine/StringManager.h"

namespace Tarnwell3D
{
namespace
{
constexpr uint8_t kMarkerPlain = 0xFF;
constexpr uint8_t kMarkerCompressed = 'Z';
constexpr uint32_t kOldestVersion = 6;
constexpr uint32_t kNewestVersion = 8;
// Sizes from a compressed header are checked before anything is allocated: deflate cannot
// expand a stream beyond about 1032:1, and no document comes near a quarter gigabyte.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint32_t kMaxInflatedSize = 256u << 20;
// The inflated bytes begin with a 32-bit value that nothing reads.
constexpr uint32_t kIgnoredPrefix = 4;

// Reads the file header; false when the stream is not a binary file of a known version.
bool ReadHeader(CBinaryReader& Reader, uint8_t* pMarker, uint32_t* pVersion)
{
    uint8_t Magic[4];
    if (!Reader.Read(Magic, sizeof(Magic)) || memcmp(Magic, "HBF", 3) != 0)
        return false;
    *pMarker = Magic[3];
    uint32_t Ignored = 0;
    if (!Reader.ReadUInt32(pVersion) || (*pVersion == kNewestVersion && !Reader.ReadUInt32(&Ignored)))
        return false;
    return *pVersion >= kOldestVersion && *pVersion <= kNewestVersion &&
           (*pMarker == kMarkerPlain || *pMarker == kMarkerCompressed);
}

// Inflates a compressed file's block and reads the root from it. A block whose sizes do not fit
// the file, or that does not inflate to exactly the stated size, is refused.
bool ReadCompressedRoot(CBinaryReader& Reader, CRootChunk& Root)
{
    Root.m_bCompressed = true;
    uint32_t InflatedSize = 0;
    uint32_t PackedSize = 0;
    if (!Reader.ReadUInt32(&InflatedSize) || !Reader.ReadUInt32(&PackedSize) ||
        !Reader.ReadInt32(&Root.m_CompressedValue))
        return false;
    if (PackedSize > Reader.GetRemaining() || InflatedSize < kIgnoredPrefix || InflatedSize > kMaxInflatedSize ||
        InflatedSize > PackedSize * kMaxDeflateRatio)
        return false;

    std::vector<uint8_t> Packed(PackedSize);
    if (!Reader.Read(Packed.data(), PackedSize))
        return false;
    std::vector<uint8_t> Inflated(InflatedSize);
    z_stream Inflater{};
    if (inflateInit(&Inflater) != Z_OK)
        return false;
    Inflater.next_in = Packed.data();
    Inflater.avail_in = PackedSize;
    Inflater.next_out = Inflated.data();
    Inflater.avail_out = InflatedSize;
    const int Result = inflate(&Inflater, Z_FINISH);
    const uLong Produced = Inflater.total_out;
    inflateEnd(&Inflater);
    if (Result != Z_STREAM_END || Produced != InflatedSize)
        return false;

    Strong<Stream> pPlain =
        Strong<Stream>::Adopt(new CMemoryStream(Inflated.data() + kIgnoredPrefix, InflatedSize - kIgnoredPrefix));
    return Root.Read(pPlain.Get());
}

// Reads a binary file's root chunk; false when the stream is no binary file or its tree is damaged.
bool ReadBinaryRoot(Stream* pStream, CRootChunk& Root)
{
    CBinaryReader Reader(pStream);
    uint8_t Marker = 0;
    uint32_t Version = 0;
    if (!ReadHeader(Reader, &Marker, &Version))
        return false;
    Root.SetVersion(Version);
    if (Marker == kMarkerCompressed)
        return ReadCompressedRoot(Reader, Root);
    uint32_t Ignored = 0;
    return Reader.ReadUInt32(&Ignored) && Root.Read(pStream);
}
} // namespace

bool CElementChunk::ReadData(Stream* pData)
{
    return m_Text.Read(pData) && m_Attributes.Read(pData);
}

bool CElementChunk::WriteData(Stream* pOut)
{
    return m_Text.Write(pOut) && m_Attributes.Write(pOut);
}

CElementChunk* CElementChunk::Load(Stream* pStream, const char* pszSourceName, eMalformed Malformed)
{
    Strong<Stream> pHold(pStream);
    {
        CRootChunk Root;
        if (ReadBinaryRoot(pStream, Root))
        {
            if (Root.GetChildCount() == 0 || Root.GetChild(0)->GetType() != CChunkTypes::kElement)
                return nullptr;
            CChunk* pDocument = Root.GetChild(0);
            pDocument->Orphan();
            return static_cast<CElementChunk*>(pDocument);
        }
    }
    if (!pStream->Rewind())
        return nullptr;
    return LoadText(pStream, pszSourceName, Malformed);
}

const char* CElementChunk::GetText(size_t* pLength) const
{
    size_t Length = 0;
    const char* pszText = m_Text.ToString(&Length);
    if (pszText == nullptr || Length == 0)
        return nullptr;
    if (pLength != nullptr)
        *pLength = Length;
    return pszText;
}

void CElementChunk::SetText(const char* pszText, size_t Length)
{
    m_Text.SetString(pszText, Length);
}

const char* CElementChunk::Attribute(const char* pszName, size_t* pLength) const
{
    const CArgument* pValue = m_Attributes.Get(pszName);
    if (pValue == nullptr || !pValue->IsString())
        return nullptr;
    return pValue->ToString(pLength);
}

void CElementChunk::SetAttribute(const char* pszName, const char* pszValue)
{
    CArgumentString* pValue = new CArgumentString;
    pValue->SetString(pszValue, strlen(pszValue));
    m_Attributes.Set(pszName, pValue);
}

bool CElementChunk::GetBoolAttribute(const char* pszName, bool* pbValue) const
{
    const char* pszValue = Attribute(pszName);
    return pszValue != nullptr && StringManager::ToBoolean(pszValue, pbValue);
}

bool CElementChunk::GetInt32Attribute(const char* pszName, int* piValue) const
{
    const char* pszValue = Attribute(pszName);
    if (pszValue == nullptr)
        return false;
    *piValue = static_cast<int>(strtol(pszValue, nullptr, 10));
    return true;
}

bool CElementChunk::GetFloatAttribute(const char* pszName, float* pfValue) const
{
    const char* pszValue = Attribute(pszName);
    if (pszValue == nullptr)
        return false;
    *pfValue = static_cast<float>(strtod(pszValue, nullptr));
    return true;
}

CElementChunk* CElementChunk::FirstChildElement(const char* pszName) const
{
    return static_cast<CElementChunk*>(FindChunk(CChunkTypes::kElement, 0, pszName));
}

CElementChunk* CElementChunk::NextSiblingElement(const char* pszName) const
{
    if (GetParent() == nullptr)
        return nullptr;
    return static_cast<CElementChunk*>(GetParent()->FindChunk(CChunkTypes::kElement, GetIndex() + 1, pszName));
}
} // namespace Tarnwell3D
