// CBanList: the IP addresses barred from connecting, for good or until an expiry, consulted once
// per connection attempt. Kept in memory and, when a file is given, in that file (one ban a line:
// the address and the expiry in Unix milliseconds, 0 for no end), so bans survive a restart.
// Owned by the server; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class CBanList
{
public:
    struct tEntry
    {
        std::string m_Address;
        uint64_t m_Expiry; // milliseconds since start-up (64 bits: never wraps); 0 for no end
    };

    // FilePath empty: memory only.
    explicit CBanList(std::string FilePath = std::string()) : m_FilePath(std::move(FilePath)) {}

    // True when the exact address text is banned at NowTicks (milliseconds since start-up); an
    // expired entry is removed on the way.
    bool IsBanned(const char* pszAddress, uint64_t NowTicks);
    bool IsBanned(const char* pszAddress);
    // Replaces any entry for the address; a duration of 0 bans without end. Saves the file.
    void Ban(const char* pszAddress, uint64_t DurationMs, uint64_t NowTicks);
    // False when the address had no entry. Saves the file when one was removed.
    bool Unban(const char* pszAddress);
    void UnbanAll();
    size_t GetCount() const { return m_Entries.size(); }
    // Empty: memory only from now on.
    void SetFilePath(std::string FilePath) { m_FilePath = std::move(FilePath); }

    // Reads the file, replacing the list: lines that cannot be read are skipped with a warning and
    // bans already over are dropped. A missing file is an empty list. NowUnixMs: the wall clock.
    void Load(uint64_t NowTicks, uint64_t NowUnixMs);
    // Writes the list to a temporary file renamed over the file, so a crash never leaves half a
    // list. False, after logging why, when it cannot be written.
    bool Save(uint64_t NowTicks, uint64_t NowUnixMs) const;

    // Both clocks as the server reads them.
    static uint64_t GetUnixMilliseconds();

private:
    void SaveNow() const;

    std::string m_FilePath;
    std::unordered_map<std::string, tEntry> m_Entries;
};
