// The vehicle colour tables: the line rules, loading by game, and the tables of the built-in archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/BuiltinArchive.h"
#include "Engine/DefineHandlers.h"
#include "Engine/FileSystem.h"
#include "Engine/MemoryStream.h"
#include "Engine/TARArchive.h"
#include "Server/World/VehicleColours.h"
#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{

struct Expected
{
    uint32_t model;
    // Filled from m_Colours[0..3] by ColoursOf; unused slots read as 0.
    std::vector<std::vector<int32_t>> colours; // each combination's four colours, in file order
};

// Every definition read from a table must be a palette definition, not RGB.
std::vector<std::vector<int32_t>> ColoursOf(CVehicleColours& colours, uint32_t model)
{
    std::vector<std::vector<int32_t>> result;
    for (const CVehicleColours::tColourDefinition& definition : colours.FindDefinitions(model))
    {
        EXPECT_FALSE(definition.m_bRGB);
        result.emplace_back(definition.m_Colours, definition.m_Colours + 4);
    }
    return result;
}

// --- Line rules ---

struct LineCase
{
    const char* name;
    std::string input;
    std::vector<Expected> expected;
    std::vector<std::string> warnings; // logged, in order
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// kLongComment is a 202-character comment line; kLongData pushes "7 7" past 150 blanks, and the
// expectations show those two numbers are never read.
const std::string kLongComment = "#" + std::string(200, 'x') + "\n";
const std::string kLongData = "90 1 2" + std::string(150, ' ') + "7 7\n";

// Colours keep only their low byte: 300 gives 44 and -1 gives 255. Numbers after the fourth colour
// and trailing text are ignored. Warnings name the line from 1, counting comment lines. A line
// holding only blanks is warned, but an empty line or one holding only "\r" is not.
const LineCase kLineCases[] = {
    {"ThreeNumbers", "90 1 2\n", {{90, {{1, 2, 0, 0}}}}, {}},
    {"ColourReducedToEightBits", "90 300 2\n", {{90, {{44, 2, 0, 0}}}}, {}},
    {"NegativeColourKeepsLowByte", "90 -1 2\n", {{90, {{255, 2, 0, 0}}}}, {}},
    {"FourColours", "90 1 2 3 4\n", {{90, {{1, 2, 3, 4}}}}, {}},
    {"SixthNumberIgnored", "90 1 2 3 4 5\n", {{90, {{1, 2, 3, 4}}}}, {}},
    {"TrailingTextIgnored", "90 1 2 blue\n", {{90, {{1, 2, 0, 0}}}}, {}},
    {"TabsAndBlanks", " \t91\t3  4\n", {{91, {{3, 4, 0, 0}}}}, {}},
    {"SeveralLinesInOrder", "90 1 2\n91 5 6\n90 3 4\n", {{90, {{1, 2, 0, 0}, {3, 4, 0, 0}}}, {91, {{5, 6, 0, 0}}}}, {}},
    {"CommentsAndEmptyLines", "# 90 1 2\n\n\r\n90 5 6\n", {{90, {{5, 6, 0, 0}}}}, {}},
    {"WindowsLineEnds", "90 1 2\r\n91 3 4\r\n", {{90, {{1, 2, 0, 0}}}, {91, {{3, 4, 0, 0}}}}, {}},
    {"LastLineWithoutLineFeed", "90 1 2\n91 3 4", {{90, {{1, 2, 0, 0}}}, {91, {{3, 4, 0, 0}}}}, {}},
    {"LargeModelIndex", "4294967295 1 2\n", {{4294967295u, {{1, 2, 0, 0}}}}, {}},
    {"LongCommentDoesNotStopReading", kLongComment + "90 1 2\n", {{90, {{1, 2, 0, 0}}}}, {}},
    {"LongLineIsCutAndReadingGoesOn", kLongData + "91 3 4\n", {{90, {{1, 2, 0, 0}}}, {91, {{3, 4, 0, 0}}}}, {}},
    {"TwoNumbersWarned",
     "90 1 2\n90 1\n91 3 4\n",
     {{90, {{1, 2, 0, 0}}}, {91, {{3, 4, 0, 0}}}},
     {"vehiclecolours.conf[2] - bad syntax '90 1'"}},
    {"TextWarned", "# header\nlandstalker 1 2\n", {}, {"vehiclecolours.conf[2] - bad syntax 'landstalker 1 2'"}},
    {"BlankLineWarned", "  \n90 1 2\n", {{90, {{1, 2, 0, 0}}}}, {"vehiclecolours.conf[1] - bad syntax '  '"}},
};

class VehicleColoursLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(VehicleColoursLineTest, Reads)
{
    // Read must return the total number of colour combinations, summed over all expected models.
    const LineCase& c = GetParam();
    CLogCapture log;
    CVehicleColours colours;
    Strong<Stream> source = Strong<Stream>::Adopt(new CMemoryStream(c.input.data(), c.input.size()));
    size_t count = 0;
    for (const Expected& expected : c.expected)
        count += expected.colours.size();
    EXPECT_EQ(colours.Read(source), count);
    for (const Expected& expected : c.expected)
        EXPECT_EQ(ColoursOf(colours, expected.model), expected.colours) << "model " << expected.model;

    const std::string text = log.Text();
    size_t position = 0;
    // Each warning is searched from where the previous one was found, so they must be logged in
    // the listed order.
    for (const std::string& warning : c.warnings)
    {
        position = text.find(warning, position);
        ASSERT_NE(position, std::string::npos) << warning << " in " << text;
    }
    if (c.warnings.empty())
    {
        EXPECT_EQ(text, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, VehicleColoursLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// FindDefinitions returns a reference to a stored list, created empty for an unknown model. What
// is pushed into it stays until Clear.
TEST(VehicleColoursTest, UnknownModelGetsAStoredEmptyList)
{
    CVehicleColours colours;
    std::vector<CVehicleColours::tColourDefinition>& first = colours.FindDefinitions(1234);
    EXPECT_TRUE(first.empty());
    first.push_back({true, {1, 2, 3, 4}});
    EXPECT_EQ(colours.FindDefinitions(1234).size(), 1u);
    colours.Clear();
    EXPECT_TRUE(colours.FindDefinitions(1234).empty());
}

// --- Loading by game, through the built-in archive as the server mounts it ---

class VehicleColoursLoadTest : public testing::Test
{
protected:
    // Mounts the TAR image built into the binary, the same way the server does, so tables and
    // headers come from it.
    void SetUp() override
    {
        CTARArchive* archive = new CTARArchive();
        Strong<Stream> image = Strong<Stream>::Adopt(new CMemoryStream(g_BuiltinArchive, g_BuiltinArchiveSize));
        ASSERT_TRUE(archive->Read(image));
        m_Files.Mount(archive);
    }

    CFileSystem m_Files;
};

TEST_F(VehicleColoursLoadTest, GameWithoutTableFails)
{
    // These game numbers have no colour table: Load returns false and logs the failure.
    for (int game : {0, 4, 7, 10, -1})
    {
        CLogCapture log;
        CVehicleColours colours;
        EXPECT_FALSE(colours.Load(&m_Files, game)) << game;
        EXPECT_NE(log.Text().find("Failed to load vehicle colours!"), std::string::npos) << game;
    }
}

// Game 1 has a table, but an empty file system cannot supply it.
TEST_F(VehicleColoursLoadTest, MissingFileFails)
{
    CFileSystem empty;
    CLogCapture log;
    CVehicleColours colours;
    EXPECT_FALSE(colours.Load(&empty, 1));
    EXPECT_NE(log.Text().find("Failed to load vehicle colours!"), std::string::npos);
}

struct GameCase
{
    const char* name;
    int game;
    const char* header;
    // Count of VEHICLE_-prefixed defines in the header; it changes if the header gains or loses a
    // model.
    size_t models; // vehicle models the game's header names
};

void PrintTo(const GameCase& c, std::ostream* os)
{
    *os << c.name;
}

const GameCase kGameCases[] = {
    {"GTAIII", 1, "/GTAInterface/GTAIIIEnums.h", 61},
    {"GTAVC", 2, "/GTAInterface/GTAVCEnums.h", 107},
    {"GTASA", 3, "/GTAInterface/GTASAEnums.h", 212},
    {"GTAIV", 5, "/GTAInterface/GTAIVEnums.h", 127},
};

class VehicleColoursGameTest : public VehicleColoursLoadTest, public testing::WithParamInterface<GameCase>
{
};

// Every vehicle model the game's constants name must find colours when a vehicle takes it.
TEST_P(VehicleColoursGameTest, LoadsWithoutWarningsAndCoversEveryModel)
{
    const GameCase& c = GetParam();
    CLogCapture log;
    CVehicleColours colours;
    // A built-in table must load with nothing logged.
    ASSERT_TRUE(colours.Load(&m_Files, c.game));
    EXPECT_EQ(log.Text(), "");

    CDefineHandlers defines;
    Strong<Stream> header = Strong<Stream>::Adopt(m_Files.Open(c.header, false));
    ASSERT_TRUE(header);
    ASSERT_TRUE(defines.Process(header, c.header));
    size_t models = 0;
    for (const CDefineHandlers::tDefine& define : defines.GetDefines())
    {
        // compare(0, 8, ...) tests for the VEHICLE_ prefix only.
        if (define.m_Name.compare(0, 8, "VEHICLE_") != 0)
            continue;
        ++models;
        // Each named model needs at least one combination, and every colour must fit in a byte.
        const auto& definitions = colours.FindDefinitions(static_cast<uint32_t>(define.m_Value));
        EXPECT_FALSE(definitions.empty()) << define.m_Name;
        for (const CVehicleColours::tColourDefinition& definition : definitions)
            for (int32_t colour : definition.m_Colours)
                EXPECT_TRUE(colour >= 0 && colour < 256) << define.m_Name;
    }
    EXPECT_EQ(models, c.models);
}

INSTANTIATE_TEST_SUITE_P(Builtin, VehicleColoursGameTest, testing::ValuesIn(kGameCases),
                         [](const testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

// The spare table must read without warnings and yields zero combinations.
TEST_F(VehicleColoursLoadTest, SpareTableReadsWithoutWarnings)
{
    CLogCapture log;
    CVehicleColours colours;
    Strong<Stream> table = Strong<Stream>::Adopt(m_Files.Open("/vehiclecolours_ug.conf", false));
    ASSERT_TRUE(table);
    EXPECT_EQ(colours.Read(table), 0u);
    EXPECT_EQ(log.Text(), "");
}

} // namespace
