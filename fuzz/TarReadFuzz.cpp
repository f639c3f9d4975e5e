// Indexes untrusted bytes as a tar archive, then walks every folder and reads every member it
// lists, as the resource loader would. When the first byte is odd, every block of the rest gets a
// valid header checksum first, so the fuzzer reaches past the checksum test.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/TARArchive.h"

using namespace Tarnwell3D;

namespace
{

struct tWalk
{
    CTARArchive* m_pArchive;
    std::vector<std::string> m_Folders;
    std::vector<std::string> m_Files;
};

bool Collect(const CFileMgr::tDirectoryEntry& entry, void* user)
{
    tWalk& walk = *static_cast<tWalk*>(user);
    std::string path = std::string(entry.m_szPath) + "/" + entry.m_szName;
    (entry.m_bDirectory ? walk.m_Folders : walk.m_Files).push_back(path);
    return true;
}

// Stores the unsigned header checksum into every whole 512-byte block.
void FixChecksums(std::vector<uint8_t>& image)
{
    for (size_t block = 0; block + 512 <= image.size(); block += 512)
    {
        uint8_t* header = &image[block];
        memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (size_t i = 0; i < 512; ++i)
            sum += header[i];
        snprintf(reinterpret_cast<char*>(header + 148), 8, "%06o", sum & 0777777);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> image(data + 1, data + size);
    if (data[0] & 1)
        FixChecksums(image);
    CTARArchive archive;
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(image.data(), image.size()));
    if (!archive.Read(stream))
        return 0;
    tWalk walk{&archive, {""}, {}};
    for (size_t next = 0; next < walk.m_Folders.size(); ++next)
    {
        std::string folder = walk.m_Folders[next];
        if (!archive.Exists(folder.empty() ? "/" : folder.c_str(), false, true))
            __builtin_trap(); // every listed folder must be found again
        archive.Enumerate(folder.c_str(), Collect, &walk);
    }
    for (const std::string& file : walk.m_Files)
    {
        Strong<Stream> member = Strong<Stream>::Adopt(archive.Open(file.c_str(), false));
        if (!member)
            continue; // a name holding ".." or a collision of keys
        char buffer[4096];
        while (member->Read(buffer, sizeof(buffer)) != 0)
        {
        }
    }
    return 0;
}
