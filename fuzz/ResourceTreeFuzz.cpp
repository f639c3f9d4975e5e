// Loads a resource made from untrusted bytes, as a folder or as a TAR archive, through an
// in-memory file system that aborts on any access outside the resource: a meta.xml must never
// reach a file beside it, above it or elsewhere in the server's folder. The resource is then
// started (maps only: no script engine) and everything is torn down.
// Input: a first byte (bit 0: TAR archive instead of a folder), then meta.xml, then up to eight
// file names and contents, all separated by zero bytes.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/ResourcePath.h"
#include "fuzz/QuietContext.h"
#include "tests/Engine/TarImage.h"

using namespace Tarnwell3D;

namespace
{
const std::string kFolder = "resources/fuzz";
const std::string kArchive = "resources/fuzz.tar";

// Keeps the bytes a stream reads alive.
class CBytes : public CBaseObject
{
public:
    explicit CBytes(const std::string& Data) : m_Data(Data) {}
    std::string m_Data;
};

// Files in memory. Reading anything but the resource's own files, or writing anything but its
// published copies, ends the process.
class CGuardedFiles : public CVirtualFileMgr
{
public:
    std::map<std::string, std::string> m_Files;

    Stream* Open(const char* pszPath, bool bWrite) override
    {
        const std::string Path = Normalise(pszPath);
        if (bWrite || !IsInside(Path))
            abort();
        auto Found = m_Files.find(Path);
        if (Found == m_Files.end())
            return nullptr;
        CBytes* pBytes = new CBytes(Found->second);
        Stream* pStream = new CMemoryStream(pBytes, &pBytes->m_Data[0], pBytes->m_Data.size(), true, false);
        pBytes->Release();
        return pStream;
    }
    Stream* Create(const char* pszPath) override
    {
        if (Normalise(pszPath).rfind("htdocs/resources/fuzz/", 0) != 0)
            abort();
        return nullptr; // nowhere to publish: the copy is reported and skipped
    }
    bool Exists(const char* pszPath, bool bFile, bool) override
    {
        const std::string Path = Normalise(pszPath);
        if (!IsInside(Path))
            abort();
        return bFile && m_Files.count(Path) != 0;
    }
    bool Enumerate(const char* pszPath, CFileMgr::tEnumerateCallback Callback, void* pUser) override
    {
        if (Normalise(pszPath) != "resources")
            return true;
        const bool bArchive = m_Files.count(kArchive) != 0;
        CFileMgr::tDirectoryEntry Entry{pszPath, bArchive ? "fuzz.tar" : "fuzz", !bArchive, bArchive};
        return Callback(Entry, pUser);
    }

private:
    static std::string Normalise(const char* pszPath)
    {
        std::string Path = pszPath;
        while (!Path.empty() && Path[0] == '/')
            Path.erase(0, 1);
        return Path;
    }
    static bool IsInside(const std::string& Path)
    {
        return Path == kArchive || Path == kFolder || Path.rfind(kFolder + "/", 0) == 0;
    }
};

std::vector<std::string> Split(const uint8_t* pData, size_t Size)
{
    std::vector<std::string> Parts(1);
    for (size_t i = 0; i < Size; ++i)
    {
        if (pData[i] == 0)
            Parts.emplace_back();
        else
            Parts.back() += static_cast<char>(pData[i]);
    }
    return Parts;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size < 1)
        return 0;
    UseQuietContext();
    const bool bArchive = pData[0] & 1;
    const std::vector<std::string> Parts = Split(pData + 1, Size - 1);

    CFileSystem Files;
    CGuardedFiles* pGuarded = new CGuardedFiles();
    Files.Mount(pGuarded);
    pGuarded->m_Files["secret.lua"] = "outside the resource";
    pGuarded->m_Files["resources/secret.lua"] = "beside the resource";

    std::vector<TarImage::tMember> Members = {{"meta.xml", Parts[0]}};
    for (size_t i = 1; i + 1 < Parts.size() && i < 17; i += 2)
        Members.push_back({Parts[i].substr(0, 99), Parts[i + 1]});
    if (bArchive)
        pGuarded->m_Files[kArchive] = TarImage::Build(Members);
    else
        for (const TarImage::tMember& Member : Members)
            if (IsResourceRelativePath(Member.m_Name.data(), Member.m_Name.size()))
                pGuarded->m_Files[kFolder + "/" + Member.m_Name] = Member.m_Data;

    CResourceMgr Manager(&Files, nullptr);
    Manager.RefreshResources(true);
    if (CResource* pResource = Manager.FindResourceByName("fuzz"))
    {
        pResource->Start();
        Manager.RefreshResources(false); // a second pass over a running resource
    }
    Manager.ClearAllResources();
    return 0;
}
