// Reading the per-game vehicle colour tables.
#include "Server/World/VehicleColours.h"

#include <cstdlib>

#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/TextReader.h"

using namespace Tarnwell3D;

// Game ids without a table, such as GAME_BULLY and the Mafia games, return null, and Load treats
// that as a failure.
const char* CVehicleColours::GetFileName(int game)
{
    switch (game)
    {
    case 1: // GAME_GTA_III
        return "/vehiclecolours.conf";
    case 2: // GAME_GTA_VC
        return "/vehiclecolours_vc.conf";
    case 3: // GAME_GTA_SA
        return "/vehiclecolours_sa.conf";
    case 5: // GAME_GTA_IV
        return "/vehiclecolours_iv.conf";
    default:
        return nullptr;
    }
}

// A null file name yields an empty stream and takes the same error path as a file that cannot be
// opened. The count from Read is dropped, so a table with no valid line still returns true.
bool CVehicleColours::Load(CVirtualFileMgr* files, int game)
{
    const char* fileName = GetFileName(game);
    Strong<Stream> stream = fileName ? Strong<Stream>::Adopt(files->Open(fileName, false)) : Strong<Stream>();
    if (!stream)
    {
        Context::LogError("Failed to load vehicle colours!");
        return false;
    }
    Read(stream);
    return true;
}

// Reads up to max decimal integers separated by white space; stops at the first text that is none.
static int ParseIntegers(const char* text, long long* values, int max)
{
    int count = 0;
    while (count < max)
    {
        char* end;
        const long long value = strtoll(text, &end, 10);
        // strtoll skips leading white space; end equal to text means no digits followed. "12 4 x
        // 7" yields two values.
        if (end == text)
            break;
        values[count++] = value;
        text = end;
    }
    return count;
}

size_t CVehicleColours::Read(Stream* stream)
{
    CTextReader reader(stream);
    char line[kMaxLineLength + 1];
    size_t length;
    size_t added = 0;
    for (int lineNumber = 1; reader.ReadLine(line, sizeof(line), &length); ++lineNumber)
    {
        // A lone '\r' is the leftover of a blank line with a Windows line ending. lineNumber still
        // counts every skipped line, so warnings point at the real line.
        if (length == 0 || line[0] == '#' || line[0] == '\r')
            continue;
        // Zero-initialised, so a line with only three or four numbers gets 0 for the missing
        // colours. "90 1 2" gives model 90 with colours {1, 2, 0, 0}.
        long long values[5] = {};
        if (ParseIntegers(line, values, 5) < 3)
        {
            Context::LogWarn("vehiclecolours.conf[%d] - bad syntax '%s'", lineNumber, line);
            continue;
        }
        tColourDefinition definition = {false, {}};
        for (int i = 0; i < 4; ++i)
            definition.m_Colours[i] = static_cast<int32_t>(values[i + 1] & 0xFF); // palette indices are bytes
        // operator[] creates the model's list on first use. A negative model number wraps to a
        // large unsigned key.
        m_Models[static_cast<uint32_t>(values[0])].push_back(definition);
        ++added;
    }
    return added;
}

// Uses find so that a query never inserts. A model that FindDefinitions added with an empty list
// reads as false.
bool CVehicleColours::HasModel(uint32_t model) const
{
    const auto found = m_Models.find(model);
    return found != m_Models.end() && !found->second.empty();
}

// operator[] inserts an empty list for an unknown model, which is why the reference is always
// valid.
std::vector<CVehicleColours::tColourDefinition>& CVehicleColours::FindDefinitions(uint32_t model)
{
    return m_Models[model];
}
