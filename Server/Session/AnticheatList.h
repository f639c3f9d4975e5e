// CAnticheatList: the game files whose digest a client must prove before anything else it sends is
// accepted: for each, the path as the client names it, the server's copy and the MD5 digest of that
// copy as four little-endian words. Filled from server.xml at start-up, read by admission; owned by
// the game server; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Packet;

namespace Tarnwell3D
{
class CVirtualFileMgr;
class Stream;
} // namespace Tarnwell3D

class CAnticheatList
{
public:
    struct tFile
    {
        std::string m_Path;   // as the client names it
        std::string m_Source; // the server's copy
        uint32_t m_Digest[4]; // the 16 MD5 bytes in order, read as little-endian words
    };

    enum eCheck
    {
        CHECK_PASSED,
        CHECK_BAD_COUNT,  // unreadable, or not the number of files in the list
        CHECK_BAD_DIGEST, // a file's digest differs (or is cut short); see pFailedPath
    };

    // Logs the addition, digests pszSource read through the file system and appends the file.
    // False, after a warning, when the source path is blank or the file cannot be read; the list
    // is then unchanged. Both texts are copied.
    bool AddFile(Tarnwell3D::CVirtualFileMgr& FileSystem, const char* pszPath, const char* pszSource);

    // The request a joining client answers: uint32 file count, then each client-side path.
    void WriteRequest(Packet& Request) const;
    // Reads a client's answer (uint32 count, four uint32 per file) and compares it with the list.
    // On CHECK_BAD_DIGEST *ppFailedPath names the first file that did not match (borrowed from the list).
    eCheck Check(Tarnwell3D::Stream* pAnswer, const char** ppFailedPath) const;

    const std::vector<tFile>& GetFiles() const { return m_Files; }

private:
    std::vector<tFile> m_Files;
};
