// CNetGamesList: adding games to the fixed table and looking them up by name without regard to
// case, or by id.
#include "Server/App/NetGamesList.h"

#include <strings.h>

#include "Engine/StringManager.h"

bool CNetGamesList::AddGame(const char* pszName, int32_t Id)
{
    for (tGame& Game : m_Games)
    {
        if (Game.m_szName[0] != '\0')
            continue;
        Tarnwell3D::_strlcpy(Game.m_szName, pszName, sizeof(Game.m_szName));
        Game.m_Id = Id;
        return true;
    }
    return false;
}

int32_t CNetGamesList::GetGameId(const char* pszName) const
{
    for (const tGame& Game : m_Games)
    {
        if (Game.m_szName[0] != '\0' && strcasecmp(Game.m_szName, pszName) == 0)
            return Game.m_Id;
    }
    return -1;
}

const char* CNetGamesList::GetGameName(int32_t Id) const
{
    for (const tGame& Game : m_Games)
    {
        if (Game.m_szName[0] != '\0' && Game.m_Id == Id)
            return Game.m_szName;
    }
    return nullptr;
}
