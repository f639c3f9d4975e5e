/*
 * Tests the tar archive reader by building tar images in memory with TarImage, reading them
 * through a read-only memory stream and checking what the archive then serves. Two tables drive
 * parameterised tests: one holds lookup cases, each pairing an image and a path with the expected
 * content or "<missing>", and one holds damaged images that Read must reject, leaving the archive
 * empty. A fixture reads a five-member image once per test for enumeration, existence checks,
 * write refusal, member lifetime and re-reading. The image string must stay alive as long as the
 * archive that read it.
 */
#include "Engine/TARArchive.h"

#include <gtest/gtest.h>

#include <set>

#include "Engine/MemoryStream.h"
#include "StreamText.h"
#include "TarImage.h"

using namespace Tarnwell3D;
using TarImage::tMember;

namespace
{

// Reads the image through a read-only memory stream; the image must outlive the archive.
bool ReadImage(CTARArchive& archive, const std::string& image)
{
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(image.data(), image.size()));
    // A false result is the damaged-image case; TARDamagedTest shows the archive then holds no
    // entries.
    return archive.Read(stream);
}

// The content of path, or "<missing>".
std::string OpenText(CTARArchive& archive, const char* path)
{
    // The false argument opens for reading; Open with true returns null. Adopt takes over the
    // reference Open returns, and a null result leaves the Strong empty, which selects
    // "<missing>".
    Strong<Stream> member = Strong<Stream>::Adopt(archive.Open(path, false));
    return member ? ReadAll(member) : "<missing>";
}

// The image is taken by value, so kGood stays intact. Only the first header's checksum is
// recomputed, so with fixChecksum a damaged field is reached by the parser instead of failing the
// checksum test. Offsets are header-relative, e.g. 124 is the first byte of the size field that
// MakeHeader fills.
std::string WithHeaderByte(std::string image, size_t offset, char value, bool fixChecksum)
{
    image[offset] = value;
    if (fixChecksum)
    {
        std::string header = image.substr(0, TarImage::kBlock);
        TarImage::SetChecksum(header);
        image.replace(0, TarImage::kBlock, header);
    }
    return image;
}

// 100 and 155 bytes fill the name and prefix fields completely, so neither field has a terminating
// NUL.
const std::string kLongName(100, 'n');
const std::string kLongPrefix(155, 'p');

struct LookupCase
{
    const char* name;
    std::string image;
    std::string path;
    std::string expected; // "<missing>" when the path must not open
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

// The name contains bytes with the high bit set, so the signed and unsigned byte sums differ.
// Storing the signed sum checks that the archive accepts both forms.
std::string SignedChecksumImage()
{
    std::string image = TarImage::Build({{"\xe9t\xe9.txt", "summer"}});
    std::string header = image.substr(0, TarImage::kBlock);
    TarImage::SetChecksum(header, true);
    return image.replace(0, TarImage::kBlock, header);
}

// Worked offsets: in DataPaddedToBlock, 513 data bytes pad to 1024, so "after" starts at 512 +
// 1024. In the cut cases, "ok" spans 0–1023, the "cut" header spans 1024–1535 and its 600 bytes
// would run to 2135. Cutting at 2048 drops only "cut", and Read still succeeds. Octal 77777777777
// declares 8^11 − 1 bytes, far past the image.
const LookupCase kLookupCases[] = {
    {"PlainFile", TarImage::Build({{"a.txt", "hello"}}), "a.txt", "hello"},
    {"LeadingSlash", TarImage::Build({{"a.txt", "hello"}}), "/a.txt", "hello"},
    {"NestedFile", TarImage::Build({{"dir/sub/b.txt", "deep"}}), "dir/sub/b.txt", "deep"},
    {"UstarPrefixJoined", TarImage::Build({{"file", "x", '0', "dir"}}), "dir/file", "x"},
    {"V7IgnoresPrefixField", TarImage::Build({{"file", "x", '0', "dir", false}}), "file", "x"},
    {"NulTypeIsFile", TarImage::Build({{"f", "nul", '\0'}}), "f", "nul"},
    {"DataPaddedToBlock", TarImage::Build({{"big", std::string(513, 'b')}, {"after", "next"}}), "after", "next"},
    {"SingleZeroBlockEnds", TarImage::Build({{"a", "1"}}, 1), "a", "1"},
    {"NoEndBlocks", TarImage::Build({{"a", "1"}}, 0), "a", "1"},
    {"SignedChecksumAccepted", SignedChecksumImage(), "\xe9t\xe9.txt", "summer"},
    {"NameOf100WithoutNul", TarImage::Build({{kLongName, "long"}}), kLongName, "long"},
    {"PrefixOf155WithoutNul", TarImage::Build({{"f", "p", '0', kLongPrefix}}), kLongPrefix + "/f", "p"},
    {"OctalWithBlanks", TarImage::Build({{"s", "abc", '0', "", true, "         3 "}}), "s", "abc"},
    {"FileWinsOverFolder", TarImage::Build({{"a", "file"}, {"a/b", "inner"}}), "a", "file"},
    {"FolderBehindFileIgnored", TarImage::Build({{"a", "file"}, {"a/b", "inner"}}), "a/b", "<missing>"},
    {"FirstDuplicateStays", TarImage::Build({{"d", "first"}, {"d", "second"}}), "d", "first"},
    {"SymlinkNotFollowed", TarImage::Build({{"target", "t"}, {"link", "", '2'}}), "link", "<missing>"},
    {"HardLinkNotFollowed", TarImage::Build({{"target", "t"}, {"hard", "", '1'}}), "hard", "<missing>"},
    {"LongNameRecordSkipped", TarImage::Build({{"././@LongLink", "x", 'L'}, {"real", "r"}}), "real", "r"},
    {"FolderEntryIsNotAFile", TarImage::Build({{"dir/", "", '5'}}), "dir", "<missing>"},
    {"ParentComponentMember", TarImage::Build({{"../escape", "bad"}}), "../escape", "<missing>"},
    {"ParentComponentLookup", TarImage::Build({{"a/b", "in"}, {"c", "top"}}), "a/../c", "<missing>"},
    {"EmptyComponentsCollapsed", TarImage::Build({{"/abs//x", "x"}}), "abs/x", "x"},
    {"CaseSensitive", TarImage::Build({{"Name", "n"}}), "name", "<missing>"},
    {"DataPastEndDropped", TarImage::Build({{"ok", "fine"}, {"cut", std::string(600, 'c')}}, 0).substr(0, 2048), "cut",
     "<missing>"},
    {"EntryBeforeCutKept", TarImage::Build({{"ok", "fine"}, {"cut", std::string(600, 'c')}}, 0).substr(0, 2048), "ok",
     "fine"},
    {"SizeBeyondArchiveDropped", TarImage::Build({{"huge", "h", '0', "", true, "77777777777"}}, 0), "huge",
     "<missing>"},
};

class TARLookupTest : public testing::TestWithParam<LookupCase>
{
};

TEST_P(TARLookupTest, OpensExpectedContent)
{
    const LookupCase& c = GetParam();
    CTARArchive archive;
    // Every lookup image is valid, so a failed Read ends the case before the lookup.
    ASSERT_TRUE(ReadImage(archive, c.image));
    EXPECT_EQ(OpenText(archive, c.path.c_str()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tar, TARLookupTest, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

struct DamagedCase
{
    const char* name;
    std::string image;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Two members, each a header plus one data block, so the second header begins at byte 1024.
const std::string kGood = TarImage::Build({{"a", "data"}, {"b", "more"}});

// Header offsets: 0 is in the name, 124–135 the size, 136–147 the time and 148–155 the checksum. A
// byte of 0x80 at 124 is the marker of the base-256 size form, which must be refused.
// SecondHeaderBroken keeps the first member intact, so a valid first entry must not survive a
// later bad header.
const DamagedCase kDamagedCases[] = {
    {"ChecksumMismatch", WithHeaderByte(kGood, 0, 'z', false)},
    {"ChecksumNotOctal", WithHeaderByte(kGood, 150, '9', false)},
    {"SizeNotOctal", WithHeaderByte(kGood, 130, '8', true)},
    {"SizeWithLetter", WithHeaderByte(kGood, 124, 'x', true)},
    {"SizeBase256", WithHeaderByte(kGood, 124, '\x80', true)},
    {"SizeDigitAfterBlank", TarImage::Build({{"s", "abc", '0', "", true, "3 1"}})},
    {"TimeNotOctal", WithHeaderByte(kGood, 137, '9', true)},
    {"SecondHeaderBroken", kGood.substr(0, 1024) + WithHeaderByte(kGood.substr(1024), 0, 'q', false)},
};

class TARDamagedTest : public testing::TestWithParam<DamagedCase>
{
};

TEST_P(TARDamagedTest, ReadFailsAndLeavesEmptyArchive)
{
    const DamagedCase& c = GetParam();
    CTARArchive archive;
    EXPECT_FALSE(ReadImage(archive, c.image));
    EXPECT_TRUE(archive.GetEntries().empty());
    // "a" is a member of kGood, so it would open if any of the image had been indexed.
    EXPECT_EQ(OpenText(archive, "a"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Tar, TARDamagedTest, testing::ValuesIn(kDamagedCases),
                         [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

bool CollectName(const CFileMgr::tDirectoryEntry& entry, void* user)
{
    // A trailing slash marks folders, so a file and a folder of the same name stay distinct in the
    // set.
    static_cast<std::set<std::string>*>(user)->insert(std::string(entry.m_szName) + (entry.m_bDirectory ? "/" : ""));
    return true;
}

bool StopAtFirst(const CFileMgr::tDirectoryEntry&, void* user)
{
    // Returning false asks Enumerate to stop, and Enumerate then reports false itself.
    ++*static_cast<int*>(user);
    return false;
}

class TARArchiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A top-level file, a folder reached only through member paths, a nested folder, and an
        // explicit folder entry with no members.
        m_Image = TarImage::Build(
            {{"top.txt", "t"}, {"dir/one", "1"}, {"dir/two", "2"}, {"dir/sub/three", "3"}, {"empty/", "", '5'}});
        ASSERT_TRUE(ReadImage(m_Archive, m_Image));
    }

    // Declared before m_Archive so it is destroyed after it, since the archive reads from this
    // string.
    std::string m_Image;
    CTARArchive m_Archive;
};

TEST_F(TARArchiveTest, EnumerateListsChildrenOfFolder)
{
    std::set<std::string> names;
    EXPECT_TRUE(m_Archive.Enumerate("dir", CollectName, &names));
    // Only direct children are listed; "dir/sub/three" appears as the folder "sub/".
    EXPECT_EQ(names, (std::set<std::string>{"one", "two", "sub/"}));
    names.clear();
    EXPECT_TRUE(m_Archive.Enumerate("/", CollectName, &names));
    EXPECT_EQ(names, (std::set<std::string>{"top.txt", "dir/"})); // empty folders are not listed
}

TEST_F(TARArchiveTest, EnumerateStopsWhenCallbackSaysSo)
{
    int calls = 0;
    EXPECT_FALSE(m_Archive.Enumerate("dir", StopAtFirst, &calls));
    EXPECT_EQ(calls, 1);
}

TEST_F(TARArchiveTest, ExistsHonoursKind)
{
    // The second argument admits files and the third folders, so each call asks for one kind only.
    EXPECT_TRUE(m_Archive.Exists("dir", false, true));
    EXPECT_FALSE(m_Archive.Exists("dir", true, false));
    EXPECT_TRUE(m_Archive.Exists("/dir/one", true, false));
    EXPECT_FALSE(m_Archive.Exists("dir/one", false, true));
    // A ".." component fails the lookup outright rather than being resolved, and a path through a
    // file finds nothing.
    EXPECT_FALSE(m_Archive.Exists("dir/../top.txt", true, true));
    EXPECT_FALSE(m_Archive.Exists("top.txt/x", true, true));
}

TEST_F(TARArchiveTest, WritingIsRefused)
{
    EXPECT_EQ(m_Archive.Open("top.txt", true), nullptr);
    EXPECT_EQ(m_Archive.Create("new.txt"), nullptr);
    EXPECT_EQ(m_Archive.Open("dir", false), nullptr);
}

TEST_F(TARArchiveTest, MemberIsWindowThatOutlivesArchive)
{
    Strong<Stream> member;
    {
        CTARArchive archive;
        ASSERT_TRUE(ReadImage(archive, m_Image));
        // The archive is destroyed at the end of this block; m_Image, which the member reads,
        // lives on in the fixture.
        member = Strong<Stream>::Adopt(archive.Open("dir/sub/three", false));
    }
    ASSERT_TRUE(member);
    // The member covers only its own one data byte, not the whole image.
    EXPECT_EQ(member->GetLength(), 1);
    EXPECT_EQ(ReadAll(member), "3");
}

TEST_F(TARArchiveTest, ReReadDropsPreviousIndex)
{
    std::string other = TarImage::Build({{"other", "o"}});
    // A second Read replaces the index, so names from the first image disappear.
    ASSERT_TRUE(ReadImage(m_Archive, other));
    EXPECT_EQ(OpenText(m_Archive, "top.txt"), "<missing>");
    EXPECT_EQ(OpenText(m_Archive, "other"), "o");
}

TEST(TARArchiveCaseTest, CaseInsensitiveArchiveFoldsNames)
{
    std::string image = TarImage::Build({{"Dir/File.TXT", "f"}});
    // With false, lookups ignore case, as the folded path below shows.
    CTARArchive archive(false);
    ASSERT_TRUE(ReadImage(archive, image));
    EXPECT_EQ(OpenText(archive, "dir/file.txt"), "f");
}

} // namespace
