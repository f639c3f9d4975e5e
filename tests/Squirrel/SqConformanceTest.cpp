// Conformance fixtures: each tests/Squirrel/conformance/<area>/NAME.nut runs through sqrun and must
// print exactly what NAME.expected holds (stdout, then "@error " and the first error line).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const std::vector<std::string> kFixtures = {
#include "SqConformanceFixtures.inc"
};

const std::string kFixtureDir = BRINDLE_SOURCE_DIR "/tests/Squirrel/conformance/";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FirstNonEmptyLine(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            return line;
    return {};
}

// Runs sqrun on the fixture from its own folder (the script name appears in error lines) and
// builds the text the expected file holds. A hang is cut off by `timeout` and shows as a failure.
std::string RunFixture(const std::string& fixture)
{
    const std::string scratch = ::testing::TempDir() + "sqconf-" + std::to_string(getpid());
    const std::string slash = fixture.find('/') == std::string::npos ? "" : fixture.substr(0, fixture.rfind('/'));
    const std::string name = fixture.substr(fixture.rfind('/') + 1);
    const std::string command = "cd '" + kFixtureDir + slash + "' && timeout 60 '" SQRUN_PATH "' '" + name +
                                "' </dev/null >'" + scratch + ".out' 2>'" + scratch + ".err'";
    const int status = std::system(command.c_str());
    std::string text = ReadFile(scratch + ".out");
    std::string error = FirstNonEmptyLine(ReadFile(scratch + ".err"));
    std::remove((scratch + ".out").c_str());
    std::remove((scratch + ".err").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 124)
        error = "sqrun ended with status " + std::to_string(WEXITSTATUS(status));
    if (!error.empty())
        text += "\n@error " + error + "\n";
    return text;
}

class SqConformanceTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(SqConformanceTest, MatchesReferenceOutput)
{
    const std::string fixture = GetParam();
    const std::string expectedPath = kFixtureDir + fixture.substr(0, fixture.size() - 4) + ".expected";
    std::ifstream expectedFile(expectedPath, std::ios::binary);
    ASSERT_TRUE(expectedFile) << "missing " << expectedPath;
    const std::string expected((std::istreambuf_iterator<char>(expectedFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(RunFixture(fixture), expected);
}

std::string FixtureTestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param.substr(0, info.param.size() - 4);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SqConformanceTest, ::testing::ValuesIn(kFixtures), FixtureTestName);
} // namespace
