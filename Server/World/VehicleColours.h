// CVehicleColours: the colour combinations each vehicle model may take, keyed by model index,
// read at start-up from the colour table of the configured game. The server owns one; the main
// thread fills it while reading the configuration and reads it whenever a vehicle changes model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Tarnwell3D
{
class CVirtualFileMgr;
class Stream;
} // namespace Tarnwell3D

class CVehicleColours
{
public:
    // One combination: palette indices 0..255, or ARGB values when m_bRGB is set (never from a file).
    struct tColourDefinition
    {
        bool m_bRGB;
        int32_t m_Colours[4];
    };

    // Lines of a colour table hold at most this many characters; the rest of a longer line is cut.
    static const size_t kMaxLineLength = 127;

    // The table's path for a game id ("/vehiclecolours.conf" for GTA III ...), or null for a game
    // that has none.
    static const char* GetFileName(int game);

    // Reads the game's table through files (borrowed for the call) and adds its combinations.
    // Logs "Failed to load vehicle colours!" and returns false when the game has no table or the
    // file cannot be opened; the server must not start then.
    bool Load(Tarnwell3D::CVirtualFileMgr* files, int game);

    // Adds the combinations of one table read from the stream's position. Comment lines ('#') and
    // empty lines are skipped; a line with fewer than three numbers is logged as a warning with its
    // line number and skipped. Returns the number of combinations added.
    size_t Read(Tarnwell3D::Stream* stream);

    // The model's combinations in file order. A model not seen before gets an empty list, which is
    // kept; the reference stays valid until Clear.
    std::vector<tColourDefinition>& FindDefinitions(uint32_t model);
    // Whether the table has combinations for the model: the game's own vehicle models all do.
    bool HasModel(uint32_t model) const;

    void Clear() { m_Models.clear(); }

private:
    std::unordered_map<uint32_t, std::vector<tColourDefinition>> m_Models;
};
