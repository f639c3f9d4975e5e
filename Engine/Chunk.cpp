// Reading and writing one node of the document tree and its children in the binary form.
#include "Engine/Chunk.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "Engine/BinaryReader.h"
#include "Engine/ChunkTypes.h"
#include "Engine/StreamRangeStream.h"

namespace Tarnwell3D
{
namespace
{
// The oldest version, with its header and total sizes and 16-bit child counts.
constexpr uint32_t kVersionSized = 6;
// Every child costs at least its type id, so a count larger than the bytes left over four
// cannot be real and is not worth reserving room for.
constexpr size_t kMinChildBytes = 4;

// Moves forward by a size taken from the file. A skip that comes out negative means the file's
// sizes contradict each other: the file is damaged and is never read backwards.
bool SkipForward(Stream* pStream, int64_t Bytes)
{
    if (Bytes < 0 || static_cast<uint64_t>(Bytes) > pStream->GetRemaining())
        return false;
    return Bytes == 0 || pStream->Seek(static_cast<long>(Bytes), SEEK_CUR);
}
} // namespace

CChunk::~CChunk()
{
    Orphan();
    Clear();
}

bool CChunk::ReadData(Stream*)
{
    return true;
}

bool CChunk::WriteData(Stream*)
{
    return true;
}

void CChunk::Process() {}

bool CChunk::Read(Stream* pStream)
{
    return ReadBody(pStream, 0);
}

bool CChunk::ReadBody(Stream* pStream, unsigned Depth)
{
    CBinaryReader Reader(pStream);
    const bool bSized = m_Version == kVersionSized;

    uint16_t HeaderSize = 0;
    if (bSized && !Reader.ReadUInt16(&HeaderSize, 1))
        return false;

    // A name that cannot be read is no failure: the chunk keeps its name and reading goes on.
    size_t NameLength = 0;
    if (char* pszName = Reader.ReadString(&NameLength))
    {
        m_Name.assign(pszName, NameLength);
        GFree(pszName);
    }
    else
        NameLength = 0;

    uint32_t TotalSize = 0;
    if (bSized &&
        (!SkipForward(pStream, int64_t(HeaderSize) - 1 - int64_t(NameLength)) || !Reader.ReadUInt32(&TotalSize, 1)))
        return false;

    uint32_t DataSize = 0;
    if (!Reader.ReadUInt32(&DataSize, 1) || !ReadDataWindow(pStream, DataSize))
        return false;

    if (bSized)
    {
        uint16_t ChildCount = 0;
        if (!SkipForward(pStream, int64_t(TotalSize) - 4 - int64_t(DataSize)) || !Reader.ReadUInt16(&ChildCount, 1))
            return false;
        return ReadChildren(pStream, ChildCount, Depth);
    }
    uint32_t ChildCount = 0;
    return Reader.ReadUInt32(&ChildCount, 1) && ReadChildren(pStream, ChildCount, Depth);
}

bool CChunk::ReadDataWindow(Stream* pStream, uint32_t DataSize)
{
    if (DataSize > pStream->GetRemaining())
        return false;
    const long DataStart = pStream->Tell();
    Strong<Stream> pWindow = Strong<Stream>::Adopt(new CStreamRangeStream(pStream, DataStart, DataSize));
    // Whatever ReadData consumed, the body goes on right after the data.
    return ReadData(pWindow.Get()) && pStream->Seek(DataStart + long(DataSize), SEEK_SET);
}

bool CChunk::ReadChildren(Stream* pStream, uint32_t Count, unsigned Depth)
{
    if (Count == 0)
        return true;
    if (Depth + 1 > kMaxDepth)
        return false;

    m_Children.reserve(m_Children.size() + std::min<size_t>(Count, pStream->GetRemaining() / kMinChildBytes));
    CBinaryReader Reader(pStream);
    for (uint32_t i = 0; i < Count; ++i)
    {
        uint32_t Type = 0;
        if (!Reader.ReadUInt32(&Type, 1))
            return false;
        CChunk* pChild = CChunkTypes::m_Global._Create(Type);
        pChild->m_Index = m_Children.size();
        pChild->m_Version = m_Version;
        pChild->m_pParent = this;
        if (!pChild->ReadBody(pStream, Depth + 1))
        {
            pChild->m_pParent = nullptr; // not yet among the children: nothing to detach from
            delete pChild;
            return false;
        }
        pChild->Process();
        m_Children.push_back(pChild);
    }
    return true;
}

CChunk* CChunk::FindChunk(uint32_t Type, size_t Start, const char* pszName, bool bIgnoreCase) const
{
    for (size_t i = Start; i < m_Children.size(); ++i)
    {
        CChunk* pChild = m_Children[i];
        if (pChild->m_Type != Type)
            continue;
        if (pszName == nullptr)
            return pChild;
        const int Difference =
            bIgnoreCase ? strcasecmp(pChild->m_Name.c_str(), pszName) : pChild->m_Name.compare(pszName);
        if (Difference == 0)
            return pChild;
    }
    return nullptr;
}

void CChunk::AddChild(CChunk* pChild)
{
    if (!GASSERT(pChild != nullptr && pChild->m_pParent == nullptr))
        return;
    pChild->m_Index = m_Children.size();
    pChild->m_pParent = this;
    m_Children.push_back(pChild);
}

void CChunk::Orphan()
{
    if (m_pParent == nullptr)
        return;
    std::vector<CChunk*>& Siblings = m_pParent->m_Children;
    if (GASSERT(m_Index < Siblings.size() && Siblings[m_Index] == this))
    {
        Siblings.erase(Siblings.begin() + m_Index);
        for (size_t i = m_Index; i < Siblings.size(); ++i)
            Siblings[i]->m_Index = i;
    }
    m_Index = 0;
    m_pParent = nullptr;
}

void CChunk::Clear()
{
    for (CChunk* pChild : m_Children)
    {
        pChild->m_pParent = nullptr;
        pChild->m_Index = 0;
        delete pChild;
    }
    m_Children.clear();
}
} // namespace Tarnwell3D
