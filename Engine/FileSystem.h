// The virtual file system: CVirtualFileMgr is one source of files (a host folder, a tar archive),
// CFileSystem the union of mounted sources that the engine context owns and searches in mount
// order. Paths are relative to the union ("resources/x" and "/resources/x" name the same file).
// Not synchronised: the main thread does all file work.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/FileMgr.h"

namespace Tarnwell3D
{

class Stream;

// One source of files. Paths use "/" and may start with one; a path with a ".." component never
// leaves the source.
class CVirtualFileMgr
{
public:
    virtual ~CVirtualFileMgr() = default;

    // Returns a new stream (one reference, owned by the caller) or null when the file is missing
    // or cannot be opened as asked (archives also refuse folders; a host folder opens as the C
    // library lets it, and reads nothing).
    virtual Stream* Open(const char* path, bool write) = 0;
    // Creates or empties a file; returns a new writable stream or null (read-only sources).
    virtual Stream* Create(const char* path) = 0;
    // True when the path is a file and files were asked for, or a folder and folders were.
    virtual bool Exists(const char* path, bool file, bool directory) = 0;
    // Moves a file within the source, replacing what is at to in one step (readers see the old
    // file or the new one, never a mix). Read-only sources refuse.
    virtual bool Rename(const char*, const char*) { return false; }
    // Calls callback for each entry of the folder at path, in no particular order. Returns false
    // only when a callback returned false (a missing folder lists nothing and returns true).
    virtual bool Enumerate(const char* path, CFileMgr::tEnumerateCallback callback, void* user) = 0;
};

class CFileSystem : public CVirtualFileMgr
{
public:
    CFileSystem();
    ~CFileSystem() override;
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // Takes ownership of source. Without a name (null or empty) the source joins the end of the
    // search list; with a name it serves only paths whose first component is that name, and an
    // exclusive one that fails ends the lookup.
    void Mount(CVirtualFileMgr* source, const char* name = nullptr, bool exclusive = false);

    Stream* Open(const char* path, bool write) override;
    Stream* Create(const char* path) override;
    bool Exists(const char* path, bool file, bool directory) override;
    // In the first source that holds from.
    bool Rename(const char* from, const char* to) override;
    // Lists each name once: the first source that holds a name hides it in later sources.
    bool Enumerate(const char* path, CFileMgr::tEnumerateCallback callback, void* user) override;

    // Stores in folder the host folder behind the union, with a final "/": that of the first
    // mounted host folder that exists. Returns false (folder untouched) when there is none.
    bool ResolvePath(const char* path, std::string& folder) const;

private:
    struct tNamedMount
    {
        std::unique_ptr<CVirtualFileMgr> m_pSource;
        bool m_bExclusive;
    };

    // Runs attempt on the sources in lookup order until it succeeds; false when none does.
    template <typename TAttempt> bool Lookup(const char* path, TAttempt attempt);

    std::vector<std::unique_ptr<CVirtualFileMgr>> m_SearchList;
    std::multimap<uint32_t, tNamedMount> m_NamedMounts;
};

} // namespace Tarnwell3D
