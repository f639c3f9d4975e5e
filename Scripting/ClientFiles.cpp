// The files a resource offers to clients: names, sizes, checksums and their served copies.
#include "Scripting/ClientFiles.h"

#include <cctype>
#include <vector>

#include "Engine/BinaryWriter.h"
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
        // The HTTP thread serves the target while this runs: the copy goes to a name no client
        // asks for and replaces the target whole, so a download never sees half a file.
        const std::string Target = "/htdocs/resources/" + ResourceName + "/" + File.m_DownloadName;
        const std::string Partial = Target + ".part";
        Strong<Stream> pFrom = Strong<Stream>::Adopt(pResource->OpenFile(File.m_Path.c_str(), false));
        Strong<Stream> pTo = Strong<Stream>::Adopt(pFrom.Get() ? pFileSystem->Create(Partial.c_str()) : nullptr);
        bool bCopied = pTo.Get() != nullptr && CopyStream(pFrom.Get(), pTo.Get());
        pTo.Reset(); // flushed and closed before it is renamed
        if (!bCopied || !pFileSystem->Rename(Partial.c_str(), Target.c_str()))
            Context::LogWarn("Unable to publish file %s of resource %s to clients", File.m_Path.c_str(),
                             ResourceName.c_str());
    }
}

void CResource::WriteClientInfo(Stream* pStream)
{
    CBinaryWriter Writer(pStream);
    Writer.WriteString(m_Name.data(), m_Name.size());
    Writer.WriteUInt32(static_cast<uint32_t>(m_ClientScripts.size()));
    for (const tScript& Script : m_ClientScripts)
    {
        Writer.WriteUInt8(Script.m_Kind);
        Writer.WriteString(Script.m_Path.data(), Script.m_Path.size());
        Writer.WriteUInt32(static_cast<uint32_t>(Script.m_Content.size()));
        Writer.Write(Script.m_Content.data(), Script.m_Content.size());
    }
    Writer.WriteUInt32(static_cast<uint32_t>(m_ClientFiles.size()));
    for (const tClientFile& File : m_ClientFiles)
    {
        Writer.WriteString(File.m_Path.data(), File.m_Path.size());
        Writer.WriteString(File.m_DownloadName.data(), File.m_DownloadName.size());
        Writer.WriteUInt32(File.m_Size);
        Writer.WriteUInt32(File.m_CRC);
    }
}

} // namespace Tarnwell3D
