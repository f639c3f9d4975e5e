// CResourceTree: a test fixture that lays out a server folder (resources, TAR archives, files) in
// a fresh temporary folder, mounts it as the only source of a file system, and captures the log.
// One per test, on the test's thread; the folder is removed with the fixture.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Engine/FileSystem.h"
#include "Engine/MountedPath.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Engine/TarImage.h"

class CResourceTree
{
public:
    CResourceTree()
    {
        char Pattern[] = "/tmp/brindle-resources-XXXXXX";
        m_Folder = mkdtemp(Pattern) ? Pattern : "";
        m_FileSystem.Mount(new Tarnwell3D::CMountedPath(m_Folder.c_str()));
    }
    ~CResourceTree() { system(("rm -rf '" + m_Folder + "'").c_str()); }
    CResourceTree(const CResourceTree&) = delete;
    CResourceTree& operator=(const CResourceTree&) = delete;

    // Writes a file (folders made on the way); Path is relative to the server folder.
    void Write(const std::string& Path, const std::string& Content)
    {
        const std::string Full = m_Folder + "/" + Path;
        system(("mkdir -p '" + Full.substr(0, Full.rfind('/')) + "'").c_str());
        std::ofstream(Full, std::ios::binary) << Content;
    }
    // Writes a TAR archive holding the members (name, content).
    void WriteTar(const std::string& Path, const std::vector<std::pair<std::string, std::string>>& Members)
    {
        std::vector<TarImage::tMember> Image;
        for (const auto& Member : Members)
            Image.push_back(TarImage::tMember{Member.first, Member.second});
        Write(Path, TarImage::Build(Image));
    }
    bool Exists(const std::string& Path) const
    {
        struct stat Info;
        return stat((m_Folder + "/" + Path).c_str(), &Info) == 0;
    }
    std::string Read(const std::string& Path) const
    {
        std::ifstream File(m_Folder + "/" + Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    Tarnwell3D::CFileSystem& GetFileSystem() { return m_FileSystem; }
    const std::string& GetFolder() const { return m_Folder; }
    std::string LogText() { return m_Log.Text(); }

private:
    CLogCapture m_Log;
    std::string m_Folder;
    Tarnwell3D::CFileSystem m_FileSystem;
};
