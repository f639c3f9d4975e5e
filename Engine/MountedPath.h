// A folder of the host file system mounted as a file source. Paths are taken relative to the
// folder; one with a ".." component is refused, so nothing outside the folder can be reached.
// Not synchronised: used through the file system on the main thread.
#pragma once

#include <string>

#include "Engine/FileSystem.h"

namespace Tarnwell3D
{

class CMountedPath : public CVirtualFileMgr
{
public:
    // folder may end in "/" or not; an empty (or null) folder uses the requested paths as they
    // are, relative to the working directory.
    explicit CMountedPath(const char* folder);

    Stream* Open(const char* path, bool write) override;
    Stream* Create(const char* path) override;
    bool Exists(const char* path, bool file, bool directory) override;
    bool Rename(const char* from, const char* to) override;
    bool Enumerate(const char* path, CFileMgr::tEnumerateCallback callback, void* user) override;

    const std::string& GetFolder() const { return m_Folder; }
    // Stores in hostPath the host path for path; false when path has a ".." component.
    bool GetHostPath(const char* path, std::string& hostPath) const;

private:
    std::string m_Folder;
};

} // namespace Tarnwell3D
