// CNetGamesList: the games a server can be configured for, by name ("gta:iii") and id. A small
// fixed table; an entry with an empty name is unused. Filled once at start-up; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class CNetGamesList
{
public:
    static constexpr size_t kMaxGames = 32;
    static constexpr size_t kMaxNameLength = 31;

    // Fills the next unused entry; a name longer than 31 characters is cut. False when the table is full.
    bool AddGame(const char* pszName, int32_t Id);
    // The id of the game whose name matches without regard to case, or -1.
    int32_t GetGameId(const char* pszName) const;
    // The name registered for the id, or null when no entry has it.
    const char* GetGameName(int32_t Id) const;

private:
    struct tGame
    {
        int32_t m_Id = 0;
        char m_szName[kMaxNameLength + 1] = {};
    };

    tGame m_Games[kMaxGames];
};
