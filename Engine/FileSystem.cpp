// The union of mounted file sources, searched in mount order, and the path rules they share.
#include "Engine/FileSystem.h"

#include <cstring>
#include <unordered_set>
#include <sys/stat.h>

#include "Engine/CRC32.h"
#include "Engine/MountedPath.h"

namespace Tarnwell3D
{

CFileSystem::CFileSystem() = default;
CFileSystem::~CFileSystem() = default;

void CFileSystem::Mount(CVirtualFileMgr* source, const char* name, bool exclusive)
{
    if (!source)
        return;
    if (!name || *name == '\0')
    {
        m_SearchList.emplace_back(source);
        return;
    }
    uint32_t key = CRC32Hash::GetHash(name, strlen(name), false);
    m_NamedMounts.emplace(key, tNamedMount{std::unique_ptr<CVirtualFileMgr>(source), exclusive});
}

template <typename TAttempt> bool CFileSystem::Lookup(const char* path, TAttempt attempt)
{
    if (!path)
        return false;
    const char* relative = *path == '/' ? path + 1 : path;

    if (!m_NamedMounts.empty())
    {
        const char* slash = strchr(relative, '/');
        size_t componentLength = slash ? static_cast<size_t>(slash - relative) : strlen(relative);
        auto range = m_NamedMounts.equal_range(CRC32Hash::GetHash(relative, componentLength, false));
        for (auto mount = range.first; mount != range.second; ++mount)
        {
            if (attempt(*mount->second.m_pSource, relative + componentLength))
                return true;
            if (mount->second.m_bExclusive)
                return false;
        }
    }

    std::string rooted = std::string("/") + relative;
    for (const auto& source : m_SearchList)
    {
        if (attempt(*source, rooted.c_str()))
            return true;
    }
    return false;
}

Stream* CFileSystem::Open(const char* path, bool write)
{
    Stream* stream = nullptr;
    Lookup(path,
           [&](CVirtualFileMgr& source, const char* sourcePath)
           {
               stream = source.Open(sourcePath, write);
               return stream != nullptr;
           });
    return stream;
}

Stream* CFileSystem::Create(const char* path)
{
    Stream* stream = nullptr;
    Lookup(path,
           [&](CVirtualFileMgr& source, const char* sourcePath)
           {
               stream = source.Create(sourcePath);
               return stream != nullptr;
           });
    return stream;
}

bool CFileSystem::Exists(const char* path, bool file, bool directory)
{
    return Lookup(path, [&](CVirtualFileMgr& source, const char* sourcePath)
                  { return source.Exists(sourcePath, file, directory); });
}

namespace
{
// The path a source sees for target, given how it saw source: the union strips a named mount's
// component (which target must share) or roots the path. Empty when target is outside that mount.
std::string SourcePathOf(const char* target, const char* source, const char* sourceSeen)
{
    const char* relativeTarget = *target == '/' ? target + 1 : target;
    const char* relativeSource = *source == '/' ? source + 1 : source;
    if (*sourceSeen == '/' && strcmp(sourceSeen + 1, relativeSource) == 0)
        return std::string("/") + relativeTarget;
    const size_t component = strlen(relativeSource) - strlen(sourceSeen);
    if (strncmp(relativeTarget, relativeSource, component) != 0)
        return std::string();
    return relativeTarget + component;
}
} // namespace

bool CFileSystem::Rename(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    // A source that does not hold from fails, and the next one is tried.
    return Lookup(from,
                  [&](CVirtualFileMgr& source, const char* sourcePath)
                  {
                      const std::string target = SourcePathOf(to, from, sourcePath);
                      return !target.empty() && source.Rename(sourcePath, target.c_str());
                  });
}

namespace
{

// Shared by the sources of one union enumeration: names already reported and the caller's view.
struct tUnionListing
{
    const char* m_szPath;
    CFileMgr::tEnumerateCallback m_Callback;
    void* m_pUser;
    std::unordered_set<std::string> m_Reported;
    bool m_bStopped;
};

bool ReportOnce(const CFileMgr::tDirectoryEntry& entry, void* user)
{
    tUnionListing& listing = *static_cast<tUnionListing*>(user);
    if (listing.m_Reported.count(entry.m_szName) != 0)
        return true;
    CFileMgr::tDirectoryEntry seen = entry;
    seen.m_szPath = listing.m_szPath;
    if (!listing.m_Callback(seen, listing.m_pUser))
    {
        listing.m_bStopped = true;
        return false;
    }
    listing.m_Reported.insert(entry.m_szName);
    return true;
}

} // namespace

bool CFileSystem::Enumerate(const char* path, CFileMgr::tEnumerateCallback callback, void* user)
{
    tUnionListing listing{path, callback, user, {}, false};
    // Every source is listed (a listing "fails" only to be stopped), so a source's result only
    // matters when the caller's callback asked to stop.
    Lookup(path, [&](CVirtualFileMgr& source, const char* sourcePath)
           { return !source.Enumerate(sourcePath, ReportOnce, &listing); });
    return !listing.m_bStopped;
}

bool CFileSystem::ResolvePath(const char*, std::string& folder) const
{
    for (const auto& source : m_SearchList)
    {
        const CMountedPath* mounted = dynamic_cast<const CMountedPath*>(source.get());
        struct stat info;
        if (!mounted || stat(mounted->GetFolder().empty() ? "." : mounted->GetFolder().c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode))
            continue;
        folder = mounted->GetFolder().empty() ? std::string(".") : mounted->GetFolder();
        if (folder.back() != '/')
            folder += '/';
        return true;
    }
    return false;
}

} // namespace Tarnwell3D
