// CAnticheatList: digesting each configured file through the file system, writing the request a
// joining client answers, and checking that answer word by word, naming the first file that differs.
#include "Server/Session/AnticheatList.h"

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/MD5.h"
#include "Network/Packet.h"

using namespace Tarnwell3D;

namespace
{
constexpr size_t kReadBlock = 1024;
}

bool CAnticheatList::AddFile(CVirtualFileMgr& FileSystem, const char* pszPath, const char* pszSource)
{
    Context::Log("Adding anticheat file %s. Game path: %s", pszSource, pszPath);
    if (pszSource == nullptr || pszSource[0] == '\0')
    {
        Context::LogWarn("An anticheat file path is blank.");
        return false;
    }
    Strong<Stream> pFile = Strong<Stream>::Adopt(FileSystem.Open(pszSource, false));
    if (pFile.Get() == nullptr)
    {
        Context::LogWarn("Failed to read anticheat file %s.", pszSource);
        return false;
    }
    CMD5Hash Hash;
    uint8_t Block[kReadBlock];
    // The whole file is digested in 1024-byte blocks until Read returns 0.
    for (size_t Read; (Read = pFile->Read(Block, sizeof(Block))) > 0;)
        Hash.AddBytes(Block, Read);
    uint8_t Digest[16];
    Hash.Final(Digest);

    tFile File{pszPath, pszSource, {}};
    for (int Word = 0; Word < 4; ++Word)
    {
        const uint8_t* pBytes = Digest + Word * 4;
        // Little-endian: bytes 01 02 03 04 give 0x04030201. The top byte is widened to uint32_t
        // before the shift by 24.
        File.m_Digest[Word] = pBytes[0] | (pBytes[1] << 8) | (pBytes[2] << 16) | (uint32_t(pBytes[3]) << 24);
    }
    m_Files.push_back(File);
    return true;
}

void CAnticheatList::WriteRequest(Packet& Request) const
{
    CBinaryWriter Writer(&Request);
    // The count comes first. Paths follow in list order, and Check expects the client's digests in
    // that same order.
    Writer.WriteUInt32(static_cast<uint32_t>(m_Files.size()));
    for (const tFile& File : m_Files)
        Writer.WriteString(File.m_Path.data(), File.m_Path.size());
}

CAnticheatList::eCheck CAnticheatList::Check(Stream* pAnswer, const char** ppFailedPath) const
{
    CBinaryReader Reader(pAnswer);
    uint32_t Count;
    // The count must equal the list size exactly; more or fewer entries both fail.
    if (!Reader.ReadUInt32(&Count) || Count != m_Files.size())
        return CHECK_BAD_COUNT;
    for (const tFile& File : m_Files)
    {
        uint32_t Digest[4];
        // A short read or any differing word stops the check at this file. Later files are not
        // read.
        if (!Reader.ReadUInt32(Digest, 4) || Digest[0] != File.m_Digest[0] || Digest[1] != File.m_Digest[1] ||
            Digest[2] != File.m_Digest[2] || Digest[3] != File.m_Digest[3])
        {
            if (ppFailedPath != nullptr)
                *ppFailedPath = File.m_Path.c_str();
            return CHECK_BAD_DIGEST;
        }
    }
    return CHECK_PASSED;
}
