// Host file helpers every file source shares: enumeration records and creating a file with its folders.
#include "Engine/FileMgr.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "Engine/StandardStream.h"

namespace Tarnwell3D
{

namespace
{

bool MakeFolder(const std::string& folder)
{
    return folder.empty() || mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

Stream* CFileMgr::Create(const char* path)
{
    if (!path || *path == '\0')
        return nullptr;
    std::string file(path);
    size_t lastSeparator = file.find_last_of("/\\");
    if (lastSeparator != std::string::npos)
    {
        // A path whose only separator is its first character lives in "/".
        std::string folder = lastSeparator == 0 ? std::string("/") : file.substr(0, lastSeparator);
        for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
            MakeFolder(folder.substr(0, slash));
        if (!MakeFolder(folder))
            return nullptr;
    }
    return CStandardStream::Open(path, "wb+");
}

bool CFileMgr::HasParentComponent(const char* path)
{
    if (!path)
        return false;
    for (const char* component = path;;)
    {
        size_t length = strcspn(component, "/\\");
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return true;
        if (component[length] == '\0')
            return false;
        component += length + 1;
    }
}

} // namespace Tarnwell3D
