// The game ids: the games a server runs and the ones scripts can name (GAME_* constants), as the
// configuration, the element records and the client messages number them.
#pragma once

#include <cstdint>

enum eGameId : int32_t
{
    GAME_UNKNOWN = 0,
    GAME_GTA_III = 1,
    GAME_GTA_VC = 2,
    GAME_GTA_SA = 3,
    GAME_GTA_IV = 5,
    GAME_BULLY = 7,
    GAME_MAFIA_ONE = 10,
    GAME_MAFIA_TWO = 11,
    GAME_MAFIA_THREE = 12,
    GAME_MAFIA_ONE_DE = 13,
};
