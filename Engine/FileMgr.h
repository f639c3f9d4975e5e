// Host file helpers shared by every file source: the record handed to enumeration callbacks and
// the creation of a host file together with its folders. Stateless; any thread may call them, but
// the file sources that use them are driven from the main thread.
#pragma once

namespace Tarnwell3D
{

class Stream;

class CFileMgr
{
public:
    // One entry of a folder listing. Both texts are borrowed for the duration of the callback.
    struct tDirectoryEntry
    {
        const char* m_szPath; // the folder being listed, as the caller asked for it
        const char* m_szName; // the entry's own name, without a folder part
        bool m_bDirectory;
        bool m_bFile;
    };

    // Returns true to go on with the listing, false to stop it.
    typedef bool (*tEnumerateCallback)(const tDirectoryEntry& entry, void* user);

    // Creates (or empties) the host file at path, first making every folder on the way with mode
    // 0755; folders that already exist are fine. Returns a readable and writable stream with one
    // reference owned by the caller, or null when the file cannot be created.
    static Stream* Create(const char* path);

    // True when one of the path's "/"- or "\\"-separated components is "..".
    static bool HasParentComponent(const char* path);
};

} // namespace Tarnwell3D
