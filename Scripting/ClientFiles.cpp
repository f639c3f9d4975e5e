#include "Scripting/ClientFiles.h"

#include <cctype>
#include <vector>

#include "Engine/CRC32.h"
#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/SHA256.h"

namespace Tarnwell3D
{

namespace
{
constexpr size_t kMaxPath = 255;
constexpr size_t kCopyBlock = 1 << 20;

// Copies the rest of From into To in blocks; false on a short write.
bool CopyStream(Stream* pFrom, Stream* pTo)
{
    std::vector<char> Block(kCopyBlock);
    for (size_t Read; (Read = pFrom->Read(Block.data(), Block.size())) > 0;)
        if (pTo->Write(Block.data(), Read) != Read)
            return false;
    return true;
}
} // namespace

std::string GetClientFileDownloadName(const std::string& Path)
{
    std::string Folded = Path.substr(0, kMaxPath);
    for (char& Character : Folded)
        Character = static_cast<char>(tolower(static_cast<unsigned char>(Character)));
    CSHA256 Digest;
    Digest.AddBytes(reinterpret_cast<const uint8_t*>(Folded.data()), Folded.size());
    CSHA256::Value Value;
    Digest.Final(Value);
    return CSHA256::ToString(Value);
}

CResource::tClientFile DescribeClientFile(const char* pszPath, Stream* pContent)
{
    CResource::tClientFile File;
    File.m_Path = std::string(pszPath).substr(0, kMaxPath);
    File.m_DownloadName = GetClientFileDownloadName(File.m_Path);
    if (pContent != nullptr)
    {
        const long Length = pContent->GetLength();
        File.m_Size = Length > 0 ? static_cast<uint32_t>(Length) : 0;
        pContent->Rewind();
        File.m_CRC = CRC32Hash::GetHash(pContent);
    }
    return File;
}

void PublishClientFiles(CFileSystem* pFileSystem, const std::string& ResourceName, CResource* pResource)
{
    for (const CResource::tClientFile& File : pResource->GetClientFiles())
    {
        const std::string Target = "/htdocs/resources/" + ResourceName + "/" + File.m_DownloadName;
        Strong<Stream> pFrom = Strong<Stream>::Adopt(pResource->OpenFile(File.m_Path.c_str(), false));
        Strong<Stream> pTo = Strong<Stream>::Adopt(pFrom.Get() ? pFileSystem->Create(Target.c_str()) : nullptr);
        if (pTo.Get() == nullptr || !CopyStream(pFrom.Get(), pTo.Get()))
            Context::LogWarn("Unable to publish file %s of resource %s to clients", File.m_Path.c_str(),
                             ResourceName.c_str());
    }
}

} // namespace Tarnwell3D
