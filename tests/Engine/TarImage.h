// Builds small tar images in memory for the archive and file-system tests: ustar or v7
// headers with correct checksums, and hooks to damage single fields.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace TarImage
{

constexpr size_t kBlock = 512;

struct tMember
{
    std::string m_Name;
    std::string m_Data;
    char m_Type = '0';
    std::string m_Prefix{};
    bool m_bUstar = true;
    std::string m_SizeField{}; // raw 12-byte size field when not empty (the data is still stored)
};

// Stores the checksum of the 512-byte header: the unsigned sum, or the signed one when asked.
inline void SetChecksum(std::string& header, bool signedSum = false)
{
    memset(&header[148], ' ', 8);
    long sum = 0;
    for (char c : header)
        sum += signedSum ? static_cast<long>(static_cast<signed char>(c))
                         : static_cast<long>(static_cast<unsigned char>(c));
    char field[8];
    snprintf(field, sizeof(field), "%06lo", sum & 0777777);
    memcpy(&header[148], field, 7); // six digits, NUL, and the blank already there
}

inline std::string MakeHeader(const tMember& member)
{
    std::string header(kBlock, '\0');
    memcpy(&header[0], member.m_Name.data(), std::min<size_t>(member.m_Name.size(), 100));
    memcpy(&header[100], "0000644", 7);
    memcpy(&header[108], "0000000", 7);
    memcpy(&header[116], "0000000", 7);
    if (member.m_SizeField.empty())
    {
        char size[13];
        snprintf(size, sizeof(size), "%011lo", static_cast<unsigned long>(member.m_Data.size()));
        memcpy(&header[124], size, 11);
    }
    else
        memcpy(&header[124], member.m_SizeField.data(), std::min<size_t>(member.m_SizeField.size(), 12));
    memcpy(&header[136], "00000000000", 11);
    header[156] = member.m_Type;
    if (member.m_bUstar)
    {
        memcpy(&header[257], "ustar", 6);
        memcpy(&header[263], "00", 2);
        memcpy(&header[345], member.m_Prefix.data(), std::min<size_t>(member.m_Prefix.size(), 155));
    }
    SetChecksum(header);
    return header;
}

inline std::string Pad(const std::string& data)
{
    return data + std::string((kBlock - data.size() % kBlock) % kBlock, '\0');
}

// The members, then two zero blocks (or as many as asked).
inline std::string Build(const std::vector<tMember>& members, int endBlocks = 2)
{
    std::string image;
    for (const tMember& member : members)
        image += MakeHeader(member) + Pad(member.m_Data);
    return image + std::string(kBlock * static_cast<size_t>(endBlocks), '\0');
}

} // namespace TarImage
