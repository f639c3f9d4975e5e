// CBanList: look-ups with lazy expiry, and the ban file.
#include "Server/Services/BanList.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "Engine/Context.h"
#include "Engine/OS.h"

using namespace Tarnwell3D;

namespace
{
// Sums that would pass the largest value stay there: a ban that long has no practical end anyway.
uint64_t AddSaturated(uint64_t a, uint64_t b)
{
    // For example, with a = max - 5 and b = 10 the result stays at max. Without this the sum would
    // wrap to a small expiry and end a ban almost at once.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// This matches the %63s width in ParseLine, leaving room for a terminator in a 64-byte buffer.
constexpr size_t kMaxAddress = 63;

// "address expiry": one field of visible characters, one unsigned decimal number, nothing more.
bool ParseLine(const std::string& Line, std::string& Address, uint64_t& Expiry)
{
    char szAddress[kMaxAddress + 1];
    char szDigits[21];
    char szRest[2];
    if (sscanf(Line.c_str(), "%63s %20[0-9] %1s", szAddress, szDigits, szRest) != 2)
        return false;
    // errno is reset because 20 digits can exceed uint64_t, for example 99999999999999999999.
    // strtoull then sets ERANGE, and the line is rejected.
    errno = 0;
    Expiry = strtoull(szDigits, nullptr, 10);
    Address = szAddress;
    return errno == 0;
}

// Only addresses the file can hold on one line; others (no peer is ever rendered so) stay in memory.
bool IsStorable(const std::string& Address)
{
    // A space or control byte would split the field when the file is loaded again. A leading '#'
    // would be read as a comment, and more than 63 bytes would be cut by %63s.
    if (Address.empty() || Address.size() > kMaxAddress)
        return false;
    for (unsigned char c : Address)
    {
        if (c <= ' ' || c == 0x7F)
            return false;
    }
    return Address[0] != '#';
}
} // namespace

uint64_t CBanList::GetUnixMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

bool CBanList::IsBanned(const char* pszAddress)
{
    return IsBanned(pszAddress, OS::GetTicks());
}

bool CBanList::IsBanned(const char* pszAddress, uint64_t NowTicks)
{
    auto Found = m_Entries.find(pszAddress);
    if (Found == m_Entries.end())
        return false;
    if (Found->second.m_Expiry == 0)
        return true;
    // Expiry is lazy: an entry is removed, and the file saved, only when a look-up finds it past
    // its end.
    if (NowTicks >= Found->second.m_Expiry)
    {
        m_Entries.erase(Found);
        SaveNow();
        return false;
    }
    return true;
}

void CBanList::Ban(const char* pszAddress, uint64_t DurationMs, uint64_t NowTicks)
{
    // A duration of 0 means no end, so a timed ban must never get an expiry of 0. For example,
    // with NowTicks = 5000 and DurationMs = 60000, the expiry becomes 65000.
    const uint64_t Expiry = DurationMs == 0 ? 0 : std::max<uint64_t>(1, AddSaturated(NowTicks, DurationMs));
    // An existing entry is overwritten, so banning again replaces both the old duration and the
    // old expiry.
    m_Entries[pszAddress] = tEntry{pszAddress, Expiry};
    SaveNow();
}

bool CBanList::Unban(const char* pszAddress)
{
    if (m_Entries.erase(pszAddress) == 0)
        return false;
    SaveNow();
    return true;
}

void CBanList::UnbanAll()
{
    m_Entries.clear();
    SaveNow();
}

void CBanList::SaveNow() const
{
    // Without a path the list stays in memory only. With one, both clocks are read at the moment
    // of saving.
    if (!m_FilePath.empty())
        Save(OS::GetTicks(), GetUnixMilliseconds());
}

void CBanList::Load(uint64_t NowTicks, uint64_t NowUnixMs)
{
    // The list is cleared before opening, so a missing file leaves it empty.
    m_Entries.clear();
    std::ifstream File(m_FilePath);
    if (!File)
        return;
    std::string Line;
    for (int Number = 1; std::getline(File, Line); ++Number)
    {
        if (Line.empty() || Line[0] == '#')
            continue;
        std::string Address;
        uint64_t Expiry = 0;
        if (!ParseLine(Line, Address, Expiry))
        {
            Context::LogWarn("Ban list %s, line %d: not \"address expiry\", skipped", m_FilePath.c_str(), Number);
            continue;
        }
        // An expiry equal to the current wall clock counts as already over.
        if (Expiry != 0 && Expiry <= NowUnixMs)
            continue; // over while the server was down
        // The time left on the wall clock is moved onto the tick clock. For example, with Expiry =
        // 61000, NowUnixMs = 1000 and NowTicks = 5000, Ticks becomes 65000.
        const uint64_t Ticks = Expiry == 0 ? 0 : AddSaturated(NowTicks, Expiry - NowUnixMs);
        // If an address appears on more than one line, the later line wins.
        m_Entries[Address] = tEntry{Address, Ticks};
    }
    if (!m_Entries.empty())
        Context::Log("Ban list: %zu address(es) banned", m_Entries.size());
}

bool CBanList::Save(uint64_t NowTicks, uint64_t NowUnixMs) const
{
    const std::string Temporary = m_FilePath + ".tmp";
    FILE* pFile = fopen(Temporary.c_str(), "w");
    if (pFile == nullptr)
    {
        Context::LogError("Cannot write the ban list %s: %s", Temporary.c_str(), strerror(errno));
        return false;
    }
    bool bWritten = fputs("# address, then the ban's end in Unix milliseconds (0: no end)\n", pFile) >= 0;
    for (const auto& Pair : m_Entries)
    {
        const tEntry& Entry = Pair.second;
        // Expired entries are not written. Entries the file cannot hold are skipped, but they stay
        // in memory.
        if ((Entry.m_Expiry != 0 && Entry.m_Expiry <= NowTicks) || !IsStorable(Entry.m_Address))
            continue;
        // This is the reverse conversion: the remaining ticks are added to the wall clock.
        const uint64_t Until = Entry.m_Expiry == 0 ? 0 : AddSaturated(NowUnixMs, Entry.m_Expiry - NowTicks);
        bWritten = bWritten && fprintf(pFile, "%s %" PRIu64 "\n", Entry.m_Address.c_str(), Until) > 0;
    }
    // Each call comes before the && so that flush and close always run, even after an earlier
    // write failed. The file is therefore always closed.
    bWritten = (fflush(pFile) == 0) && bWritten;
    bWritten = (fclose(pFile) == 0) && bWritten;
    if (!bWritten || rename(Temporary.c_str(), m_FilePath.c_str()) != 0)
    {
        Context::LogError("Cannot write the ban list %s: %s", m_FilePath.c_str(), strerror(errno));
        // On any failure the temporary file is removed, and the existing ban file is left
        // untouched.
        remove(Temporary.c_str());
        return false;
    }
    return true;
}
