/*
 * Loads element trees with CElementChunk::Load from bytes held in memory, covering both the binary
 * chunk format built by ChunkFileBuilder and XML text, and checks what the resulting tree exposes.
 * The binary cases cover versions 6 to 8, plain and compressed, unregistered chunk types, and
 * damaged files that must give null. The text cases cover trimming, comments, attribute
 * conversion, sibling walks, nesting limits and malformed input. LoadBytes and LoadText end in the
 * same Load call, so Load tells binary from text by the bytes alone. Malformed text still yields
 * the part read before the error, along with a warning captured by CLogCapture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/ChunkTypes.h"
#include "Engine/DataChunk.h"
#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "tests/Engine/ChunkFileBuilder.h"
#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;
using namespace ChunkFileBuilder;

namespace
{
std::unique_ptr<CElementChunk> LoadBytes(const Bytes& File)
{
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(File.data(), File.size()));
    return std::unique_ptr<CElementChunk>(CElementChunk::Load(pStream.Get()));
}

std::unique_ptr<CElementChunk> LoadText(const std::string& Text)
{
    return LoadBytes(Bytes(Text.begin(), Text.end()));
}

std::string TextOf(const CElementChunk* pElement)
{
    const char* pszText = pElement->GetText();
    return pszText != nullptr ? pszText : "<none>";
}

// The document every binary case encodes: <config src="x">hi<port>7</port><file/></config>.
tNode SampleDocument()
{
    return Element("config", "hi", {{"src", "x"}}, {Element("port", "7"), Element("file")});
}

// Looking up PORT finds the element named port, so element lookups ignore case. The document
// element reports no parent even though the file has a root chunk above it.
void ExpectSampleDocument(const CElementChunk* pDocument)
{
    ASSERT_NE(pDocument, nullptr);
    EXPECT_STREQ(pDocument->Value(), "config");
    EXPECT_EQ(TextOf(pDocument), "hi");
    EXPECT_STREQ(pDocument->Attribute("src"), "x");
    EXPECT_EQ(pDocument->GetParent(), nullptr);
    const CElementChunk* pPort = pDocument->FirstChildElement("PORT");
    ASSERT_NE(pPort, nullptr);
    EXPECT_EQ(TextOf(pPort), "7");
    EXPECT_NE(pDocument->FirstChildElement("file"), nullptr);
}

// One pairing of version and compression; the name becomes the instance suffix.
struct BinaryCase
{
    const char* m_Name;
    uint32_t m_Version;
    bool m_bCompressed;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BinaryCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

const BinaryCase kBinaryCases[] = {
    {"Version6Plain", 6, false},     {"Version7Plain", 7, false},     {"Version8Plain", 8, false},
    {"Version6Compressed", 6, true}, {"Version7Compressed", 7, true}, {"Version8Compressed", 8, true},
};

class ElementChunkBinaryTest : public testing::TestWithParam<BinaryCase>
{
};

// The same document must come out identically from each of the six encodings.
TEST_P(ElementChunkBinaryTest, ReadsTheDocumentElement)
{
    const BinaryCase& Case = GetParam();
    const Bytes File = Case.m_bCompressed ? CompressedFile({SampleDocument()}, Case.m_Version)
                                          : PlainFile({SampleDocument()}, Case.m_Version);
    ExpectSampleDocument(LoadBytes(File).get());
}

INSTANTIATE_TEST_SUITE_P(Versions, ElementChunkBinaryTest, testing::ValuesIn(kBinaryCases),
                         [](const testing::TestParamInfo<BinaryCase>& Info) { return std::string(Info.param.m_Name); });

TEST(ElementChunkBinary, Version6SkipsUnreadHeaderAndDataBytes)
{
    // The extra 5 passed to PlainFile pads the file with bytes the version-6 reader must pass over
    // before it reaches the sample.
    ExpectSampleDocument(LoadBytes(PlainFile({SampleDocument()}, 6, 5)).get());
}

// A version-8 file is 4 bytes longer. Removing bytes 8 to 11 and rewriting the version byte at
// offset 4 from 8 to 7 must give the version-7 file byte for byte.
TEST(ElementChunkBinary, Version8DiffersFromVersion7OnlyByTheHeaderField)
{
    Bytes Seven = PlainFile({SampleDocument()}, 7);
    Bytes Eight = PlainFile({SampleDocument()}, 8);
    ASSERT_EQ(Eight.size(), Seven.size() + 4);
    Eight.erase(Eight.begin() + 8, Eight.begin() + 12);
    Eight[4] = 7;
    EXPECT_EQ(Eight, Seven);
}

TEST(ElementChunkBinary, UnregisteredChunkSurvivesAsDataAndElementSearchesSkipIt)
{
    // A chunk of type 4000, named port and carrying 3 data bytes, comes before the real port
    // element. It must stay as a CDataChunk child at index 0, and FirstChildElement("port") must
    // pass over it and return the element whose text is 9.
    tNode Document = Element("config", "", {}, {tNode{4000, "port", {1, 2, 3}, {}}, Element("port", "9")});
    std::unique_ptr<CElementChunk> pDocument = LoadBytes(PlainFile({Document}, 7));
    ASSERT_NE(pDocument, nullptr);
    ASSERT_EQ(pDocument->GetChildCount(), 2u);
    const CChunk* pUnknown = pDocument->GetChild(0);
    EXPECT_EQ(pUnknown->GetType(), 4000u);
    const CDataChunk* pData = dynamic_cast<const CDataChunk*>(pUnknown);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->GetDataLength(), 3u);
    EXPECT_EQ(TextOf(pDocument->FirstChildElement("port")), "9");
}

TEST(ElementChunkBinary, RootWhoseFirstChildIsDataGivesNull)
{
    // A data chunk of type 1 comes first at the top level, so Load refuses the file even though
    // the sample document follows it.
    EXPECT_EQ(LoadBytes(PlainFile({tNode{1, "blob", {9}, {}}, SampleDocument()}, 7)), nullptr);
}

// Files the reader must refuse without crashing, allocating wildly or reading backwards.
struct DamagedCase
{
    const char* m_Name;
    Bytes m_File;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// Takes the file by value, so each case edits its own copy.
Bytes WithByteAt(Bytes File, size_t Offset, uint8_t Value)
{
    File[Offset] = Value;
    return File;
}

// Drop must not exceed the file's size.
Bytes Truncated(Bytes File, size_t Drop)
{
    File.resize(File.size() - Drop);
    return File;
}

// A version-7 file whose document element states a child count it does not hold.
Bytes HugeChildCount()
{
    // Four 0xFF bytes give the largest count four bytes can hold, in a file that ends right after
    // them.
    Bytes File = PlainFile({Element("config")}, 7);
    // The document element's child count is the file's last four bytes.
    for (size_t i = File.size() - 4; i < File.size(); ++i)
        File[i] = 0xFF;
    return File;
}

// Builds a chain of Depth elements: a leaf wrapped Depth - 1 times in level elements. Nested(3) is
// level, level, leaf, and Depth 0 or 1 gives the lone leaf.
Bytes Nested(unsigned Depth)
{
    tNode Node = Element("leaf");
    for (unsigned i = 1; i < Depth; ++i)
        Node = Element("level", "", {}, {Node});
    return PlainFile({Node}, 7);
}

Bytes Version6NegativeHeaderSkip()
{
    Bytes File = PlainFile({Element("config")}, 6);
    // Header size 0 of the document element: it sits right after the root body's child count.
    const size_t Offset = 8 + 4 + (2 + 1 + 4 + 4 + 0 + 2) + 4;
    File[Offset] = 0;
    File[Offset + 1] = 0;
    return File;
}

Bytes Version6NegativeDataSkip()
{
    Bytes File = PlainFile({Element("config")}, 6);
    // Total size 0 of the root chunk, which holds no data: 0 - 4 - 0 is negative.
    const size_t Offset = 8 + 4 + 2 + 1;
    for (size_t i = Offset; i < Offset + 4; ++i)
        File[i] = 0;
    return File;
}

// Byte 4 holds the version and byte 3 the marker, as the version-8 comparison and the VersionFive,
// VersionNine and UnknownMarker edits rely on. DataSizeBeyondFile sets byte 16 to 0x7F,
// PackedBlockCorrupt zeroes byte 20, and NestedBeyondLimit is one level deeper than
// CChunk::kMaxDepth.
const DamagedCase kDamagedCases[] = {
    {"PackedSizeBeyondFile", CompressedFile({SampleDocument()}, 7, -1, 100000)},
    {"InflatedSizeHuge", CompressedFile({SampleDocument()}, 7, 0xFFFFFFFF)},
    {"InflatedSizeBelowPrefix", CompressedFile({SampleDocument()}, 7, 2)},
    {"InflatesShortOfStatedSize", CompressedFile({SampleDocument()}, 7, 90)},
    {"InflatesBeyondStatedSize", CompressedFile({SampleDocument()}, 7, 20)},
    {"PackedBlockCorrupt", WithByteAt(CompressedFile({SampleDocument()}, 7), 20, 0x00)},
    {"PackedBlockTruncated", Truncated(CompressedFile({SampleDocument()}, 7), 3)},
    {"DataSizeBeyondFile", WithByteAt(PlainFile({SampleDocument()}, 7), 8 + 4 + 1 + 3, 0x7F)},
    {"ChildCountBeyondFile", HugeChildCount()},
    {"Version6NegativeHeaderSkip", Version6NegativeHeaderSkip()},
    {"Version6NegativeDataSkip", Version6NegativeDataSkip()},
    {"NestedBeyondLimit", Nested(CChunk::kMaxDepth + 1)},
    {"VersionFive", WithByteAt(PlainFile({SampleDocument()}, 7), 4, 5)},
    {"VersionNine", WithByteAt(PlainFile({SampleDocument()}, 7), 4, 9)},
    {"UnknownMarker", WithByteAt(PlainFile({SampleDocument()}, 7), 3, 'Q')},
    {"HeaderOnly", Header(0xFF, 7)},
};

class ElementChunkDamagedTest : public testing::TestWithParam<DamagedCase>
{
};

// Every damaged file must give null, not a partial tree.
TEST_P(ElementChunkDamagedTest, GivesNull)
{
    EXPECT_EQ(LoadBytes(GetParam().m_File), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, ElementChunkDamagedTest, testing::ValuesIn(kDamagedCases),
                         [](const testing::TestParamInfo<DamagedCase>& Info)
                         { return std::string(Info.param.m_Name); });

TEST(ElementChunkBinary, NestingUpToTheLimitIsRead)
{
    // The root is level 0, so the document element and its descendants may fill the rest.
    std::unique_ptr<CElementChunk> pDocument = LoadBytes(Nested(CChunk::kMaxDepth));
    ASSERT_NE(pDocument, nullptr);
    // Depth starts at 1 for the document element and grows by one per FirstChildElement step, so a
    // chain of kMaxDepth elements ends at exactly kMaxDepth.
    unsigned Depth = 1;
    for (const CElementChunk* p = pDocument.get(); (p = p->FirstChildElement()) != nullptr;)
        ++Depth;
    EXPECT_EQ(Depth, CChunk::kMaxDepth);
}

// XML text.
TEST(ElementChunkXml, TextIsTrimmedAndCommentsAreDropped)
{
    // The spaces around 7 are trimmed and the comment is not kept as a child, so the count is 1.
    std::unique_ptr<CElementChunk> pDocument = LoadText("<config><port> 7 </port><!-- note --></config>");
    ASSERT_NE(pDocument, nullptr);
    EXPECT_STREQ(pDocument->Value(), "config");
    ASSERT_EQ(pDocument->GetChildCount(), 1u);
    EXPECT_EQ(TextOf(pDocument->FirstChildElement("port")), "7");
}

TEST(ElementChunkXml, ElementWhoseFirstNodeIsACommentHasNoText)
{
    // The text after the comment is not returned, because GetText gives null when an element's
    // first node is not text.
    std::unique_ptr<CElementChunk> pDocument = LoadText("<a><!-- c -->text</a>");
    ASSERT_NE(pDocument, nullptr);
    EXPECT_EQ(pDocument->GetText(), nullptr);
}

// Attribute names match exactly, so SRC misses src. GetInt32Attribute reads the leading digits of
// 12abc as 12, and it still returns true for the non-numeric chat while writing 0.
// GetBoolAttribute rejects yes, and GetFloatAttribute reports false for a name that is absent.
TEST(ElementChunkXml, AttributesMatchExactlyAndConvert)
{
    std::unique_ptr<CElementChunk> pDocument =
        LoadText("<r><resource src=\"chat\" privileged=\"true\" n=\"12abc\" f=\"2.5\" b=\"yes\"/></r>");
    ASSERT_NE(pDocument, nullptr);
    const CElementChunk* pResource = pDocument->FirstChildElement("resource");
    ASSERT_NE(pResource, nullptr);
    size_t Length = 0;
    EXPECT_STREQ(pResource->Attribute("src", &Length), "chat");
    EXPECT_EQ(Length, 4u);
    EXPECT_EQ(pResource->Attribute("SRC"), nullptr);
    bool bValue = false;
    EXPECT_TRUE(pResource->GetBoolAttribute("privileged", &bValue));
    EXPECT_TRUE(bValue);
    EXPECT_FALSE(pResource->GetBoolAttribute("b", &bValue));
    int Number = 0;
    EXPECT_TRUE(pResource->GetInt32Attribute("n", &Number));
    EXPECT_EQ(Number, 12);
    EXPECT_TRUE(pResource->GetInt32Attribute("src", &Number));
    EXPECT_EQ(Number, 0);
    float Real = 0;
    EXPECT_TRUE(pResource->GetFloatAttribute("f", &Real));
    EXPECT_FLOAT_EQ(Real, 2.5f);
    EXPECT_FALSE(pResource->GetFloatAttribute("missing", &Real));
}

TEST(ElementChunkXml, NextSiblingElementVisitsEveryElementOfTheName)
{
    // FILE counts as file, while the other element and the text in between are skipped, so the n
    // values are read as 1, 2 and 3 in order.
    std::unique_ptr<CElementChunk> pDocument =
        LoadText("<a><file n=\"1\"/><other/><FILE n=\"2\"/>text<file n=\"3\"/></a>");
    ASSERT_NE(pDocument, nullptr);
    std::string Seen;
    for (const CElementChunk* p = pDocument->FirstChildElement("file"); p != nullptr; p = p->NextSiblingElement("file"))
        Seen += p->Attribute("n");
    EXPECT_EQ(Seen, "123");
}

TEST(ElementChunkXml, ByteOrderMarkIsAccepted)
{
    // The three bytes before the first tag are the UTF-8 byte order mark.
    std::unique_ptr<CElementChunk> pDocument = LoadText("\xEF\xBB\xBF<config><port>1</port></config>");
    ASSERT_NE(pDocument, nullptr);
    EXPECT_STREQ(pDocument->Value(), "config");
}

struct BadTextCase
{
    const char* m_Name;
    std::string m_Text;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BadTextCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// The last two entries are 200000 opening brackets and 100000 unclosed a tags; each must be
// refused as a whole.
const BadTextCase kBadTextCases[] = {
    {"Empty", ""},
    {"NoElement", "just words"},
    {"OnlyAComment", "<!-- nothing -->"},
    {"HbfThenText", "HBF\x05junk"},
    {"OnlyOpenBrackets", std::string(200000, '<')},
    {"NestedBeyondLimit",
     []
     {
         std::string Text;
         for (unsigned i = 0; i < 100000; ++i)
             Text += "<a>";
         return Text;
     }()},
};

class ElementChunkBadTextTest : public testing::TestWithParam<BadTextCase>
{
};

TEST_P(ElementChunkBadTextTest, GivesNull)
{
    EXPECT_EQ(LoadText(GetParam().m_Text), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Texts, ElementChunkBadTextTest, testing::ValuesIn(kBadTextCases),
                         [](const testing::TestParamInfo<BadTextCase>& Info)
                         { return std::string(Info.param.m_Name); });

// Builds kMaxDepth nested a elements whose attribute value is a quoted >. The reader must not end
// a tag at a > inside quotes, and exactly kMaxDepth levels must load.
TEST(ElementChunkXml, NestingWithinTheLimitIsKept)
{
    std::string Text;
    for (unsigned i = 0; i < CChunk::kMaxDepth; ++i)
        Text += "<a x='>'>";
    for (unsigned i = 0; i < CChunk::kMaxDepth; ++i)
        Text += "</a>";
    EXPECT_NE(LoadText(Text), nullptr);
}

// A malformed document still gives what the parser read before the fault (a truncated server.xml
// keeps its first settings), and the operator is told where the fault is.
struct MalformedCase
{
    const char* m_Name;
    std::string m_Text;
    const char* m_FirstChild; // the element read before the fault
    const char* m_Warning;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

const MalformedCase kMalformedCases[] = {
    {"Truncated", "<config>\n  <port>7</port>\n  <name>x", "port",
     "config.xml is malformed at line 3, column 10: Error reading Element value."},
    {"MismatchedEnd", "<config>\n<port>7</port>\n<name>x</nmae>\n</config>", "port",
     "config.xml is malformed at line 3, column 8: Error reading end tag."},
    {"UnclosedAttribute", "<config>\n<port>7</port>\n  <file src=\"x/>\n</config>", "port",
     "config.xml is malformed at line 3, column 9: Error parsing Element."},
};

class ElementChunkMalformedTest : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(ElementChunkMalformedTest, KeepsWhatWasReadAndWarnsWithThePlace)
{
    CLogCapture Capture;
    const std::string& Text = GetParam().m_Text;
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Text.data(), Text.size()));
    // Passing a name makes the warning identify the input as config.xml.
    std::unique_ptr<CElementChunk> pDocument(CElementChunk::Load(pStream.Get(), "config.xml"));

    ASSERT_NE(pDocument, nullptr);
    EXPECT_STREQ(pDocument->Value(), "config");
    EXPECT_NE(pDocument->FirstChildElement(GetParam().m_FirstChild), nullptr);
    EXPECT_NE(Capture.Text().find(GetParam().m_Warning), std::string::npos) << Capture.Text();
}

INSTANTIATE_TEST_SUITE_P(Texts, ElementChunkMalformedTest, testing::ValuesIn(kMalformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& Info)
                         { return std::string(Info.param.m_Name); });

TEST(ElementChunkXml, WellFormedDocumentWarnsNothing)
{
    // A well-formed document must leave the capture empty.
    CLogCapture Capture;
    EXPECT_NE(LoadText("<config><port>7</port></config>"), nullptr);
    EXPECT_EQ(Capture.Text(), "");
}
} // namespace
