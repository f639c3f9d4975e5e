// A read-only tar archive (ustar and the older v7 form) mounted as a file source. Read() indexes
// the members once; opened members are windows on the archive stream and copy nothing. The
// archive holds a reference to its stream until it is destroyed or re-read; member streams keep
// the archive stream alive on their own. Not synchronised: used from the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/FileSystem.h"
#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class CTARArchive : public CVirtualFileMgr
{
public:
    // One recorded member: a file ('0') or a folder ('5').
    struct tEntry
    {
        char m_szPath[256]; // at most 255 characters, zero-terminated
        char m_cType;
        int64_t m_iDataPosition;
        int64_t m_iSize;
        int64_t m_iModifiedTime;
    };

    // A node of the member tree. Children are keyed by the CRC-32 of their name (lower-cased when
    // the archive is not case-sensitive); names whose keys collide count as the same name.
    class CDirectoryEntry
    {
    public:
        CDirectoryEntry(const std::string& name, bool directory, int entry, bool caseSensitive);

        // The child named by the first length bytes of name, or null.
        CDirectoryEntry* Find(const char* name, size_t length) const;
        // Adds a child that takes the name's key; returns the child already holding it instead
        // (the new node is then not added).
        CDirectoryEntry* Add(std::unique_ptr<CDirectoryEntry> child);

        bool m_bDirectory;
        int m_iEntry; // index in the entry table, -1 for folders
        std::string m_Name;
        bool m_bCaseSensitive;
        std::unordered_map<uint32_t, std::unique_ptr<CDirectoryEntry>> m_Children;

    private:
        uint32_t GetKey(const char* name, size_t length) const;
    };

    explicit CTARArchive(bool caseSensitive = true);

    // Drops any previous index, takes a reference to stream and indexes the archive from the
    // stream's current position. Returns false, leaving an empty archive, when a header is
    // damaged (bad checksum or a numeric field that is not octal). An archive cut short keeps the
    // members that lie whole before the cut.
    bool Read(Stream* stream);

    // Null when writing is asked or the path is missing or a folder.
    Stream* Open(const char* path, bool write) override;
    // Always null: archives are read-only.
    Stream* Create(const char* path) override;
    bool Exists(const char* path, bool file, bool directory) override;
    bool Enumerate(const char* path, CFileMgr::tEnumerateCallback callback, void* user) override;

    const std::vector<tEntry>& GetEntries() const { return m_Entries; }

private:
    void Clear();
    // Indexes every header; false when the archive is damaged.
    bool ReadHeaders();
    void BuildTree();
    // The node at path (one leading "/" dropped), or null; ".." never resolves.
    const CDirectoryEntry* FindNode(const char* path) const;

    bool m_bCaseSensitive;
    Strong<Stream> m_pStream;
    std::vector<tEntry> m_Entries;
    CDirectoryEntry m_Root;
};

} // namespace Tarnwell3D
