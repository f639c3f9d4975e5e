// One node of the engine's document tree: a typed, named chunk that owns its children.
// A chunk is read from the binary "HBF" format (CChunk::Read) or built from XML (CElementChunk).
// Trees are not synchronised: build and read one on a single thread (the main thread in the server).
// Deleting a chunk detaches it from its parent and deletes its whole subtree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tarnwell3D
{
class Stream;

class CChunk
{
    friend class CChunkTypes;

public:
    // The format version a chunk made in memory carries.
    static constexpr uint32_t kDefaultVersion = 8;
    // Deeper binary trees are refused as damaged, so recursion stays bounded.
    static constexpr unsigned kMaxDepth = 256;

    CChunk() = default;
    virtual ~CChunk();
    CChunk(const CChunk&) = delete;
    CChunk& operator=(const CChunk&) = delete;

    // Reads the chunk's own data from a window that holds exactly its data bytes. The window
    // lives only for the call. Returns false when the data is unusable; the base reads nothing.
    virtual bool ReadData(Stream* pData);
    // The inverse of ReadData; the base writes nothing and returns true.
    virtual bool WriteData(Stream* pOut);
    // Called on each child right after it and its own children have been read.
    virtual void Process();

    // Reads a chunk body of this chunk's version from the stream's current position: name, data,
    // children. On failure the chunk keeps the children read before the failing one and false is
    // returned; the stream position is then unspecified.
    bool Read(Stream* pStream);

    // The first child at a position >= start with this type id whose name equals pszName
    // (ignoring case unless bIgnoreCase is false); a null name matches every name.
    // Returns a borrowed pointer (valid while the child stays in this chunk) or null.
    CChunk* FindChunk(uint32_t Type, size_t Start, const char* pszName, bool bIgnoreCase = true) const;

    // Appends a chunk that has no parent as the last child; this chunk takes ownership.
    void AddChild(CChunk* pChild);
    // Removes this chunk from its parent; later siblings move up one place. The caller then owns it.
    void Orphan();
    // Deletes every child.
    void Clear();

    size_t GetIndex() const { return m_Index; }
    uint32_t GetVersion() const { return m_Version; }
    void SetVersion(uint32_t Version) { m_Version = Version; }
    uint32_t GetType() const { return m_Type; }
    CChunk* GetParent() const { return m_pParent; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& Name) { m_Name = Name; }
    size_t GetChildCount() const { return m_Children.size(); }
    // REQUIRES: Index < GetChildCount().
    CChunk* GetChild(size_t Index) const { return m_Children[Index]; }

private:
    bool ReadBody(Stream* pStream, unsigned Depth);
    // Hands ReadData a window over the next DataSize bytes; false when they are not all there.
    bool ReadDataWindow(Stream* pStream, uint32_t DataSize);
    bool ReadChildren(Stream* pStream, uint32_t Count, unsigned Depth);

    size_t m_Index = 0;
    uint32_t m_Version = kDefaultVersion;
    uint32_t m_Type = 0;
    CChunk* m_pParent = nullptr;
    std::string m_Name;
    std::vector<CChunk*> m_Children;
};

// The unnamed top of a binary file; its children are the file's top-level chunks.
class CRootChunk : public CChunk
{
public:
    bool m_bCompressed = false;
    // The 32-bit value from a compressed file's header; -1 for a plain file.
    int32_t m_CompressedValue = -1;
};
} // namespace Tarnwell3D
