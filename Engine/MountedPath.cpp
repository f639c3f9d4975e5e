// A host folder mounted as a file source; paths that would leave the folder are refused.
#include "Engine/MountedPath.h"

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

#include "Engine/StandardStream.h"

namespace Tarnwell3D
{

CMountedPath::CMountedPath(const char* folder) : m_Folder(folder ? folder : "") {}

bool CMountedPath::GetHostPath(const char* path, std::string& hostPath) const
{
    if (!path || CFileMgr::HasParentComponent(path))
        return false;
    if (m_Folder.empty())
    {
        // With no folder the path is used unchanged, a leading '/' included.
        hostPath = path;
        return true;
    }
    // Exactly one separator joins the parts: folder "data" with "/maps/a.bin" gives
    // "data/maps/a.bin", and "data/" with "a.bin" gives "data/a.bin".
    hostPath = m_Folder;
    char last = m_Folder.back();
    if (last != '/' && last != '\\')
        hostPath += '/';
    hostPath += *path == '/' ? path + 1 : path;
    return true;
}

Stream* CMountedPath::Open(const char* path, bool write)
{
    std::string hostPath;
    if (!GetHostPath(path, hostPath))
        return nullptr;
    // "r+b" needs the file to exist already; new files go through Create.
    return CStandardStream::Open(hostPath.c_str(), write ? "r+b" : "rb");
}

Stream* CMountedPath::Create(const char* path)
{
    std::string hostPath;
    if (!GetHostPath(path, hostPath))
        return nullptr;
    return CFileMgr::Create(hostPath.c_str());
}

bool CMountedPath::Exists(const char* path, bool file, bool directory)
{
    std::string hostPath;
    struct stat info;
    if (!GetHostPath(path, hostPath) || stat(hostPath.c_str(), &info) != 0)
        return false;
    // Either kind asked for is enough; a host entry that is neither a directory nor a regular file
    // matches neither.
    return (directory && S_ISDIR(info.st_mode)) || (file && S_ISREG(info.st_mode));
}

bool CMountedPath::Rename(const char* from, const char* to)
{
    std::string hostFrom, hostTo;
    return GetHostPath(from, hostFrom) && GetHostPath(to, hostTo) && rename(hostFrom.c_str(), hostTo.c_str()) == 0;
}

bool CMountedPath::Enumerate(const char* path, CFileMgr::tEnumerateCallback callback, void* user)
{
    std::string hostPath;
    // A refused path or a folder that cannot be opened lists nothing and still returns true, as an
    // empty folder does; false comes only from a callback asking to stop.
    if (!GetHostPath(path, hostPath))
        return true;
    std::string prefix = hostPath;
    // Entries are examined at prefix plus name; with no host path the prefix stays empty and names
    // are taken relative to the working directory, matching opendir(".").
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    DIR* folder = opendir(hostPath.empty() ? "." : hostPath.c_str());
    if (!folder)
        return true;
    bool goOn = true;
    while (goOn)
    {
        const dirent* found = readdir(folder);
        if (!found)
            break;
        std::string name = found->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        if (stat((prefix + name).c_str(), &info) != 0)
            continue; // an entry that cannot be examined is left out
        // The entry carries the requested path, not the host path.
        CFileMgr::tDirectoryEntry entry{path, name.c_str(), S_ISDIR(info.st_mode), S_ISREG(info.st_mode)};
        goOn = callback(entry, user);
    }
    closedir(folder);
    return goOn;
}

} // namespace Tarnwell3D
