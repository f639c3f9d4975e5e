/*
 * Exercises CFileSystem, which puts several mounted sources behind one path space, and
 * CMountedPath, which maps those paths onto a host folder. The main fixture mounts a temporary
 * host folder first and an in-memory tar archive second, both holding resources and shared.conf.
 * Lookups therefore show that the earlier mount wins and that the later one fills the gaps. The
 * tests cover enumeration, existence checks, creation, renames and ResolvePath on that pair. They
 * also cover GetHostPath's joining rules and its refusal of parent components, and named mounts
 * that claim a first path component and may end a lookup that fails in them.
 */
#include "Engine/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include "Engine/MemoryStream.h"
#include "Engine/MountedPath.h"
#include "Engine/TARArchive.h"
#include "StreamText.h"
#include "TarImage.h"

using namespace Tarnwell3D;

namespace
{

// Opens through the file manager and reads everything, giving <missing> when no source has the
// path.
std::string OpenText(CVirtualFileMgr& files, const char* path)
{
    Strong<Stream> stream = Strong<Stream>::Adopt(files.Open(path, false));
    return stream ? ReadAll(stream) : "<missing>";
}

void WriteHostFile(const std::string& path, const std::string& text)
{
    // The unnamed ofstream is destroyed at the end of the statement, so the text is on disk before
    // the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// An enumeration callback: returning true asks for more entries, and the multiset keeps
// duplicates, so a name reported twice would show.
bool CollectName(const CFileMgr::tDirectoryEntry& entry, void* user)
{
    static_cast<std::multiset<std::string>*>(user)->insert(entry.m_szName);
    return true;
}

// A host folder standing for the executable's folder, and an archive standing for the built-in
// one; both hold "resources" and "shared.conf".
class FileSystemTest : public testing::Test
{
protected:
    // The folder mount goes first, so its shared.conf (host) hides the archive's (builtin).
    // only-builtin.conf and resources/freeroam exist only in the archive.
    void SetUp() override
    {
        char pattern[] = "/tmp/vfs-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        mkdir((m_Folder + "/resources").c_str(), 0755);
        mkdir((m_Folder + "/resources/race").c_str(), 0755);
        WriteHostFile(m_Folder + "/shared.conf", "host");
        WriteHostFile(m_Folder + "/resources/race/meta.xml", "<meta/>");

        m_Image = TarImage::Build({{"shared.conf", "builtin"},
                                   {"only-builtin.conf", "archive"},
                                   {"resources/race/extra.txt", "e"},
                                   {"resources/freeroam/meta.xml", "<fr/>"}});
        m_pArchiveStream = Strong<Stream>::Adopt(new CMemoryStream(m_Image.data(), m_Image.size()));
        CTARArchive* archive = new CTARArchive();
        // If the image cannot be read, ASSERT stops SetUp and so the test.
        ASSERT_TRUE(archive->Read(m_pArchiveStream));

        m_FileSystem.Mount(new CMountedPath(m_Folder.c_str()));
        m_FileSystem.Mount(archive);
    }

    // Removes the whole temporary folder, including any files tests created under it.
    void TearDown() override { std::system(("rm -rf '" + m_Folder + "'").c_str()); }

    std::string m_Folder;
    std::string m_Image;
    Strong<Stream> m_pArchiveStream;
    CFileSystem m_FileSystem;
};

TEST_F(FileSystemTest, FolderMountedFirstHidesArchive)
{
    // A leading slash is optional, as the second lookup shows.
    EXPECT_EQ(OpenText(m_FileSystem, "shared.conf"), "host");
    EXPECT_EQ(OpenText(m_FileSystem, "/only-builtin.conf"), "archive");
    EXPECT_EQ(OpenText(m_FileSystem, "resources/freeroam/meta.xml"), "<fr/>");
    EXPECT_EQ(OpenText(m_FileSystem, "missing.conf"), "<missing>");
}

TEST_F(FileSystemTest, EnumerationListsEachNameOnce)
{
    std::multiset<std::string> names;
    EXPECT_TRUE(m_FileSystem.Enumerate("resources", CollectName, &names));
    // race is in both sources but must be listed once, next to freeroam from the archive alone.
    EXPECT_EQ(names, (std::multiset<std::string>{"race", "freeroam"}));
}

struct tStopState
{
    int m_iCalls = 0;
    std::string m_Path;
};

// Returns false at the first entry, asking the enumeration to stop.
bool StopAtFirst(const CFileMgr::tDirectoryEntry& entry, void* user)
{
    tStopState& state = *static_cast<tStopState*>(user);
    ++state.m_iCalls;
    state.m_Path = entry.m_szPath;
    return false;
}

TEST_F(FileSystemTest, EnumerationStopsEverywhereAndReportsPathAsAsked)
{
    tStopState state;
    // Enumerate returns false once a callback stops it, and the callback runs only once in total
    // across both sources. m_szPath holds the folder as passed, not joined with the entry name.
    EXPECT_FALSE(m_FileSystem.Enumerate("resources", StopAtFirst, &state));
    EXPECT_EQ(state.m_iCalls, 1);
    EXPECT_EQ(state.m_Path, "resources");
}

TEST_F(FileSystemTest, ExistsSearchesEverySource)
{
    // The flags decide what may match. resources/freeroam, a folder found only in the archive,
    // passes with the second flag set. meta.xml passes with the first flag and fails with only the
    // second.
    EXPECT_TRUE(m_FileSystem.Exists("resources/freeroam", false, true));
    EXPECT_TRUE(m_FileSystem.Exists("/resources/race/meta.xml", true, false));
    EXPECT_FALSE(m_FileSystem.Exists("resources/race/meta.xml", false, true));
}

TEST_F(FileSystemTest, CreateGoesToHostFolderWithItsFolders)
{
    // Create makes logs and logs/today in the host folder. The stream is released before the file
    // is read back.
    Strong<Stream> created = Strong<Stream>::Adopt(m_FileSystem.Create("/logs/today/ServerLog.log"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->Write("line", 4), 4u);
    created.Reset();
    EXPECT_EQ(OpenText(m_FileSystem, "logs/today/ServerLog.log"), "line");
    struct stat info;
    EXPECT_EQ(stat((m_Folder + "/logs/today").c_str(), &info), 0);
}

TEST_F(FileSystemTest, ParentComponentNeverLeavesTheFolder)
{
    // A file is placed beside the temporary folder; reaching it through .. must fail for Open,
    // Create and Exists alike.
    WriteHostFile(m_Folder + "/../vfs-outside.txt", "outside");
    EXPECT_EQ(OpenText(m_FileSystem, "../vfs-outside.txt"), "<missing>");
    EXPECT_EQ(m_FileSystem.Create("resources/../../vfs-escape.txt"), nullptr);
    EXPECT_FALSE(m_FileSystem.Exists("/..", false, true));
    std::remove((m_Folder + "/../vfs-outside.txt").c_str());
}

// Renames replace the target in one step where the file lives; read-only sources and paths
// leaving the folder refuse, and a refused rename changes nothing.
struct RenameCase
{
    const char* name;
    const char* from;
    const char* to;
    bool renamed;
    const char* targetText; // what the target reads afterwards
};

// ArchiveFileIsReadOnly is refused because the only copy lives in the archive.
// HostFileReplacesTarget overwrites shared.conf, after which the host copy reads <meta/> instead
// of host.
const RenameCase kRenameCases[] = {
    {"HostFileReplacesTarget", "/resources/race/meta.xml", "shared.conf", true, "<meta/>"},
    {"HostFileToNewName", "resources/race/meta.xml", "/resources/race/meta.old", true, "<meta/>"},
    {"ArchiveFileIsReadOnly", "only-builtin.conf", "copied.conf", false, "<missing>"},
    {"MissingFile", "missing.conf", "other.conf", false, "<missing>"},
    {"ParentComponentRefused", "shared.conf", "../vfs-renamed.conf", false, "<missing>"},
};

class FileSystemRenameTest : public FileSystemTest, public testing::WithParamInterface<RenameCase>
{
};

TEST_P(FileSystemRenameTest, RenamesWhereTheFileLives)
{
    const RenameCase& c = GetParam();
    // Read first, so a refused rename can be shown to leave the source as it was.
    const std::string before = OpenText(m_FileSystem, c.from);
    EXPECT_EQ(m_FileSystem.Rename(c.from, c.to), c.renamed);
    EXPECT_EQ(OpenText(m_FileSystem, c.to), c.targetText);
    if (!c.renamed)
    {
        EXPECT_EQ(OpenText(m_FileSystem, c.from), before);
    }
    struct stat info;
    // In every case nothing may appear beside the temporary folder, though only
    // ParentComponentRefused aims there.
    EXPECT_NE(stat((m_Folder + "/../vfs-renamed.conf").c_str(), &info), 0);
}

INSTANTIATE_TEST_SUITE_P(FileSystem, FileSystemRenameTest, testing::ValuesIn(kRenameCases),
                         [](const testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

TEST(FileSystemNamedRenameTest, NamedHostMountRenamesWithinItself)
{
    char pattern[] = "/tmp/vfs-named-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    WriteHostFile(folder + "/part.tmp", "whole");
    CFileSystem files;
    // Mounted under web with the exclusive flag; a rename into /other is refused, and one within
    // /web is allowed.
    files.Mount(new CMountedPath(folder.c_str()), "web", true);
    EXPECT_FALSE(files.Rename("/web/part.tmp", "/other/file.bin"));
    EXPECT_TRUE(files.Rename("/web/part.tmp", "/web/file.bin"));
    EXPECT_EQ(OpenText(files, "web/file.bin"), "whole");
    EXPECT_EQ(OpenText(files, "web/part.tmp"), "<missing>");
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(FileSystemTest, ResolvePathGivesMountedFolder)
{
    std::string folder;
    ASSERT_TRUE(m_FileSystem.ResolvePath("", folder));
    // The empty path resolves to the host folder with a trailing slash added.
    EXPECT_EQ(folder, m_Folder + "/");
}

TEST(FileSystemResolveTest, NoHostFolderResolvesNothing)
{
    CFileSystem files;
    files.Mount(new CMountedPath("/nonexistent/vfs-folder"));
    std::string folder = "unchanged";
    // A folder that does not exist resolves nothing, and the output string keeps its old value.
    EXPECT_FALSE(files.ResolvePath("", folder));
    EXPECT_EQ(folder, "unchanged");
}

// Host paths: "resources" and "/resources" are the same, whatever the folder's final "/".
struct HostPathCase
{
    const char* name;
    const char* folder;
    const char* path;
    const char* expected; // nullptr: refused
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const HostPathCase& c, std::ostream* os)
{
    *os << c.name;
}

// Exactly one leading slash of the path is dropped, and a separator is added only when the folder
// lacks one, so //x gives /srv/game//x. An empty folder leaves the path as given. .. is refused
// only as a whole component, whether separated by / or \, so a..b/..c passes.
const HostPathCase kHostPathCases[] = {
    {"PlainFolderPlainPath", "/srv/game", "resources", "/srv/game/resources"},
    {"PlainFolderRootedPath", "/srv/game", "/resources", "/srv/game/resources"},
    {"SlashFolderPlainPath", "/srv/game/", "resources", "/srv/game/resources"},
    {"SlashFolderRootedPath", "/srv/game/", "/resources", "/srv/game/resources"},
    {"BackslashFolder", "C:\\game\\", "/resources", "C:\\game\\resources"},
    {"EmptyFolderKeepsPath", "", "/resources", "/resources"},
    {"OnlyOneSlashDropped", "/srv/game", "//x", "/srv/game//x"},
    {"DotsInNamesAllowed", "/srv", "a..b/..c", "/srv/a..b/..c"},
    {"ParentRefused", "/srv/game", "../etc/passwd", nullptr},
    {"NestedParentRefused", "/srv/game", "/resources/../../etc", nullptr},
    {"TrailingParentRefused", "/srv/game", "resources/..", nullptr},
    {"BackslashParentRefused", "/srv/game", "resources\\..\\..\\x", nullptr},
};

class HostPathTest : public testing::TestWithParam<HostPathCase>
{
};

TEST_P(HostPathTest, MapsPath)
{
    const HostPathCase& c = GetParam();
    CMountedPath mounted(c.folder);
    std::string hostPath;
    // hostPath is compared only when the mapping is accepted.
    bool mapped = mounted.GetHostPath(c.path, hostPath);
    EXPECT_EQ(mapped, c.expected != nullptr);
    if (c.expected)
    {
        EXPECT_EQ(hostPath, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(MountedPath, HostPathTest, testing::ValuesIn(kHostPathCases),
                         [](const testing::TestParamInfo<HostPathCase>& info) { return std::string(info.param.name); });

// Named mounts serve only their first component and, when exclusive, end a failing lookup.
class NamedMountTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // m_Named holds x.txt at its own root; m_Listed holds data/x.txt and data/y.txt.
        m_Named = TarImage::Build({{"x.txt", "named"}});
        m_Listed = TarImage::Build({{"data/x.txt", "listed"}, {"data/y.txt", "listed-y"}});
    }

    CTARArchive* MakeArchive(const std::string& image)
    {
        CTARArchive* archive = new CTARArchive();
        Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(image.data(), image.size()));
        // EXPECT is used, not ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The caller hands the returned archive to Mount.
        EXPECT_TRUE(archive->Read(stream));
        return archive;
    }

    std::string m_Named, m_Listed;
};

TEST_F(NamedMountTest, NamedMountComesFirstAndFallsThrough)
{
    CFileSystem files;
    // The named mount is added after the listed archive yet answers /data/x.txt first, and
    // data/y.txt, which it lacks, falls through to the listed archive.
    files.Mount(MakeArchive(m_Listed));
    files.Mount(MakeArchive(m_Named), "data", false);
    EXPECT_EQ(OpenText(files, "/data/x.txt"), "named");
    EXPECT_EQ(OpenText(files, "data/y.txt"), "listed-y");
}

TEST_F(NamedMountTest, ExclusiveMountEndsLookup)
{
    CFileSystem files;
    files.Mount(MakeArchive(m_Listed));
    // With the exclusive flag, data/y.txt is never looked for in the listed archive.
    files.Mount(MakeArchive(m_Named), "data", true);
    EXPECT_EQ(OpenText(files, "data/x.txt"), "named");
    EXPECT_EQ(OpenText(files, "data/y.txt"), "<missing>");
}

} // namespace
