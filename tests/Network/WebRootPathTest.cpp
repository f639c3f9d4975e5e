// Request paths against a real folder tree: what is served, what is missing, and every way out of the
// root that must be refused (dot segments plain and encoded, NUL, backslashes, symbolic links).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Network/WebRootPath.h"

namespace
{
// One raw request path and the result ResolveWebPath must return for it; m_ServedFile is null in
// every case that does not expect FILE.
struct PathCase
{
    const char* m_Name;
    const char* m_RawPath;
    eWebPath m_Expected;
    const char* m_ServedFile; // relative to the root, for FILE
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// <tmp>/secret.txt lies outside the root <tmp>/htdocs, which holds files, folders and links.
class WebRootPath : public testing::TestWithParam<PathCase>
{
protected:
    // Builds the tree once for the whole suite. realpath makes s_Root canonical, so the expected
    // paths built from it match a resolved path even if the temporary folder is reached through a
    // link.
    static void SetUpTestSuite()
    {
        char szFolder[] = "/tmp/brindle-webrootXXXXXX";
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        char szCanonical[PATH_MAX];
        ASSERT_NE(realpath(szFolder, szCanonical), nullptr);
        s_Folder = szCanonical;
        s_Root = s_Folder + "/htdocs";
        for (const char* pszDir :
             {"/htdocs", "/htdocs/empty", "/htdocs/site", "/htdocs/resources", "/htdocs/resources/race", "/outside"})
            mkdir((s_Folder + pszDir).c_str(), 0755);
        // Each file's content is its own path. "/htdocs/%2e%2e" is a real file with that literal
        // name, used to show that escapes are decoded only once.
        for (const char* pszFile : {"/secret.txt", "/outside/secret.txt", "/htdocs/a.txt", "/htdocs/site/index.html",
                                    "/htdocs/resources/race/0A1B", "/htdocs/%2e%2e", "/htdocs/site/index.cgi"})
            std::ofstream(s_Folder + pszFile) << pszFile;
        // "link" points outside the root and must be refused. "alias.txt" is a relative link
        // inside the root and must be served as a.txt.
        symlink((s_Folder + "/outside").c_str(), (s_Root + "/link").c_str());
        symlink("a.txt", (s_Root + "/alias.txt").c_str());
        // The pipe exists but is not a regular file, so it must give NOT_FOUND.
        mkfifo((s_Root + "/pipe").c_str(), 0644);
        // A folder whose only index is a script; asking for it must give FORBIDDEN, not a listing
        // and not the script.
        mkdir((s_Root + "/cgionly").c_str(), 0755);
        std::ofstream(s_Root + "/cgionly/index.php") << "<?php";
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + s_Folder).c_str()); }

    static std::string s_Folder;
    static std::string s_Root;
};
std::string WebRootPath::s_Folder;
std::string WebRootPath::s_Root;

TEST_P(WebRootPath, ServesOnlyFilesInsideTheRoot)
{
    const PathCase& Case = GetParam();
    std::string File;
    ASSERT_EQ(ResolveWebPath(s_Root, Case.m_RawPath, File), Case.m_Expected);
    if (Case.m_Expected == eWebPath::FILE)
    {
        EXPECT_EQ(File, s_Root + "/" + Case.m_ServedFile);
    }
}

// "/etc/passwd" is looked up under the root, so it is only missing, not refused. One decoding of
// "%252e%252e" leaves the folder name "%2e%2e", which does not exist inside the root, so
// DoubleEncodedTraversal also gives NOT_FOUND.
const PathCase kPathCases[] = {
    {"PlainFile", "/a.txt", eWebPath::FILE, "a.txt"},
    {"DownloadName", "/resources/race/0A1B", eWebPath::FILE, "resources/race/0A1B"},
    {"RepeatedSlashesAndDot", "//resources/./race//0A1B", eWebPath::FILE, "resources/race/0A1B"},
    {"FolderWithStaticIndex", "/site/", eWebPath::FILE, "site/index.html"},
    {"LinkInsideTheRoot", "/alias.txt", eWebPath::FILE, "a.txt"},
    {"EncodedLetters", "/%61.txt", eWebPath::FILE, "a.txt"},
    // Decoded once only: the literal file named "%2e%2e" inside the root.
    {"DoubleEncodedDotsStayLiteral", "/%252e%252e", eWebPath::FILE, "%2e%2e"},
    {"Missing", "/nothing.txt", eWebPath::NOT_FOUND, nullptr},
    {"AbsoluteSystemPath", "/etc/passwd", eWebPath::NOT_FOUND, nullptr},
    {"DoubleEncodedTraversal", "/%252e%252e/secret.txt", eWebPath::NOT_FOUND, nullptr},
    {"NotARegularFile", "/pipe", eWebPath::NOT_FOUND, nullptr},
};

// DotDotBackInside would land on a.txt, yet it is refused: any dot-dot segment is refused, not
// just one that would leave the root.
const PathCase kRefusedCases[] = {
    {"PlainDotDot", "/../secret.txt", eWebPath::FORBIDDEN, nullptr},
    {"DotDotInTheMiddle", "/resources/../../secret.txt", eWebPath::FORBIDDEN, nullptr},
    {"DotDotBackInside", "/resources/../a.txt", eWebPath::FORBIDDEN, nullptr},
    {"EncodedDotDot", "/%2e%2e/secret.txt", eWebPath::FORBIDDEN, nullptr},
    {"EncodedUpperCase", "/%2E%2E/secret.txt", eWebPath::FORBIDDEN, nullptr},
    {"EncodedSlash", "/..%2fsecret.txt", eWebPath::FORBIDDEN, nullptr},
    {"EncodedNul", "/a.txt%00.png", eWebPath::FORBIDDEN, nullptr},
    {"Backslashes", "/..\\secret.txt", eWebPath::FORBIDDEN, nullptr},
    {"BrokenEscape", "/a%2", eWebPath::FORBIDDEN, nullptr},
    {"NonHexEscape", "/a%zz", eWebPath::FORBIDDEN, nullptr},
    {"RelativePath", "a.txt", eWebPath::FORBIDDEN, nullptr},
    {"Empty", "", eWebPath::FORBIDDEN, nullptr},
    {"LinkLeavingTheRoot", "/link/secret.txt", eWebPath::FORBIDDEN, nullptr},
    {"LinkedFolderItself", "/link", eWebPath::FORBIDDEN, nullptr},
    {"FolderWithoutIndexIsNoListing", "/empty/", eWebPath::FORBIDDEN, nullptr},
    {"RootWithoutIndex", "/", eWebPath::FORBIDDEN, nullptr},
    {"ScriptIndexIsNoIndex", "/cgionly", eWebPath::FORBIDDEN, nullptr},
};

auto CaseName = [](const testing::TestParamInfo<PathCase>& Info) { return std::string(Info.param.m_Name); };
INSTANTIATE_TEST_SUITE_P(Served, WebRootPath, testing::ValuesIn(kPathCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Refused, WebRootPath, testing::ValuesIn(kRefusedCases), CaseName);

TEST(WebRootPathMissing, IsRefused)
{
    std::string File;
    // A null path, an empty root and a relative root are all refused before any lookup.
    EXPECT_EQ(ResolveWebPath("/tmp", nullptr, File), eWebPath::FORBIDDEN);
    EXPECT_EQ(ResolveWebPath("", "/etc/passwd", File), eWebPath::FORBIDDEN); // no root prepared yet
    EXPECT_EQ(ResolveWebPath("relative", "/etc/passwd", File), eWebPath::FORBIDDEN);
}
} // namespace
