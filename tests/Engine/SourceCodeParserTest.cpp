// The lexer and the enumeration parser behind the script constants, and the game headers shipped
// in the built-in archive.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/DefineHandlers.h"
#include "Engine/Lexer.h"
#include "Engine/MemoryStream.h"
#include "Engine/SourceCodeParser.h"
#include "Engine/StandardStream.h"
#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{

// Name and value pairs in definition order, compared whole with EXPECT_EQ.
typedef std::vector<std::pair<std::string, int32_t>> Defines;

// A read-only window on the text, which must outlive the stream.
Strong<Stream> TextStream(const std::string& text)
{
    // Adopt takes the creation reference, so the returned Strong alone keeps the stream alive.
    return Strong<Stream>::Adopt(new CMemoryStream(text.data(), text.size()));
}

// Flattens the defines into pairs in stored order and drops m_bUnsigned, which is checked
// separately.
Defines Collect(const CDefineHandlers& handlers)
{
    Defines defines;
    for (const CDefineHandlers::tDefine& define : handlers.GetDefines())
        defines.emplace_back(define.m_Name, define.m_Value);
    return defines;
}

// Names each instance after its case; GoogleTest accepts only letters, digits and underscores in
// these names.
template <typename TCase> std::string CaseName(const testing::TestParamInfo<TCase>& info)
{
    return info.param.name;
}

// --- Tokens ---

struct LexCase
{
    const char* name;
    std::string input;
    std::vector<int> expected; // token codes, the final 0 left out
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const LexCase& c, std::ostream* os)
{
    *os << c.name;
}

// Multi-character operators and keywords come back as TK_ codes, and single characters and bytes
// above ASCII as their own value. A character constant such as 'a' lexes as TK_INTEGER, and in
// @"v""" the doubled quote stays inside one literal. A # skips to the end of its line even after a
// token, so in the comments case only a remains.
const LexCase kLexCases[] = {
    {"Operators",
     "== != <= >= <=> && || ++ -- += -= *= /= %= << >> >>> <- -> :: ... </ />",
     {TK_EQ,         TK_NE,      TK_LE,      TK_GE,           TK_3WAYSCMP,  TK_AND,       TK_OR,        TK_PLUSPLUS,
      TK_MINUSMINUS, TK_PLUSEQ,  TK_MINUSEQ, TK_MULEQ,        TK_DIVEQ,     TK_MODEQ,     TK_SHIFTL,    TK_SHIFTR,
      TK_USHIFTR,    TK_NEWSLOT, TK_ARROW,   TK_DOUBLE_COLON, TK_VARPARAMS, TK_ATTR_OPEN, TK_ATTR_CLOSE}},
    {"SingleCharacters", "{}();,=:-<>.", {'{', '}', '(', ')', ';', ',', '=', ':', '-', '<', '>', '.'}},
    {"KeywordsAndIdentifiers",
     "enum const let end __LINE__ Enum _x1",
     {TK_ENUM, TK_CONST, TK_LET, TK_END, TK___LINE__, TK_IDENTIFIER, TK_IDENTIFIER}},
    {"Literals",
     "12 0x1f 017 'a' 1.5 2e3 \"s\\n\" @\"v\"\"\"",
     {TK_INTEGER, TK_INTEGER, TK_INTEGER, TK_INTEGER, TK_FLOAT, TK_FLOAT, TK_STRING_LITERAL, TK_STRING_LITERAL}},
    {"CommentsAndPreprocessorLines", "#pragma once\n// x\n/* y\n * z */ a # b\n", {TK_IDENTIFIER}},
    {"BytesAboveAsciiStandForThemselves", "\xC3\xA9", {0xC3, 0xA9}},
};

class LexerTest : public testing::TestWithParam<LexCase>
{
};

TEST_P(LexerTest, Tokens)
{
    const LexCase& c = GetParam();
    Strong<Stream> source = TextStream(c.input);
    CLexer lexer(source);
    std::vector<int> tokens;
    // The 64-token cap ends the loop if the lexer never returns 0; the 0 that marks the end is not
    // stored.
    for (int token = lexer.Lex(); token != 0 && tokens.size() < 64; token = lexer.Lex())
        tokens.push_back(token);
    // On failure the lexer's error text is added to the message.
    EXPECT_FALSE(lexer.HasError()) << lexer.GetErrorText();
    EXPECT_EQ(tokens, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lexer, LexerTest, testing::ValuesIn(kLexCases), CaseName<LexCase>);

TEST(LexerValuesTest, NumbersTextAndLines)
{
    const std::string text = "0x6F0783F5\n017 '\\n'\n@\"a\nb\" name \"\\t\\x41\\\\\\\"\"";
    Strong<Stream> source = TextStream(text);
    CLexer lexer(source);
    ASSERT_EQ(lexer.Lex(), TK_INTEGER);
    EXPECT_EQ(lexer.GetInteger(), 0x6F0783F5);
    ASSERT_EQ(lexer.Lex(), TK_INTEGER);
    // 017 is octal, which gives 15.
    EXPECT_EQ(lexer.GetInteger(), 15);
    ASSERT_EQ(lexer.Lex(), TK_INTEGER);
    EXPECT_EQ(lexer.GetInteger(), '\n');
    // The character constant sits on the second source line.
    EXPECT_EQ(lexer.GetLine(), 2);
    ASSERT_EQ(lexer.Lex(), TK_STRING_LITERAL);
    EXPECT_EQ(lexer.GetText(), "a\nb");
    ASSERT_EQ(lexer.Lex(), TK_IDENTIFIER);
    EXPECT_EQ(lexer.GetText(), "name");
    EXPECT_EQ(lexer.GetLine(), 4);
    ASSERT_EQ(lexer.Lex(), TK_STRING_LITERAL);
    EXPECT_EQ(lexer.GetText(), "\tA\\\"");
    EXPECT_EQ(lexer.Lex(), 0);
    EXPECT_FALSE(lexer.HasError());
}

// --- Headers that parse ---

struct GoodCase
{
    const char* name;
    std::string input;
    Defines expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const GoodCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each value counts on from the previous one: A is 0, B is 5, C is 6, D = A gives 0 and E follows
// with 1. Values are kept as int32_t, so in HashesWrapToSigned 0xFFFFFFFF reads as -1 and NEXT
// wraps to 0. Names stay defined across enums, which lets eK use M.
const GoodCase kGoodCases[] = {
    {"CountingAndReferences",
     "enum eX : uint8_t { A, B = 5, C, D = A, E, };",
     {{"A", 0}, {"B", 5}, {"C", 6}, {"D", 0}, {"E", 1}}},
    {"PragmaAndInclude", "#pragma once\n#include <inttypes.h>\nenum eA { X, Y, };\n", {{"X", 0}, {"Y", 1}}},
    {"DeclarationIsIgnored", "enum eFwd;\nenum eB { Y = 3, };", {{"Y", 3}}},
    {"LiteralForms",
     "enum eC { H = 0x1F, O = 017, Q = 'A', Z = 0, N, };",
     {{"H", 31}, {"O", 15}, {"Q", 65}, {"Z", 0}, {"N", 1}}},
    {"Comments", "// c\n/* multi\nline */ enum eD /* x */ { P, // p\n Q, };", {{"P", 0}, {"Q", 1}}},
    {"LastEnumeratorWithoutComma", "enum eE { A, B };", {{"A", 0}, {"B", 1}}},
    {"LastValueWithoutComma", "enum eF { A = 7 };", {{"A", 7}}},
    {"SeveralTypeWords", "enum eG : unsigned long { K = 2, }; enum eH : Sint16 { L, };", {{"K", 2}, {"L", 0}}},
    {"HashesWrapToSigned",
     "enum eI : uint32_t { HASH = 0x6F0783F5, ALL = 0xFFFFFFFF, NEXT, };",
     {{"HASH", 0x6F0783F5}, {"ALL", -1}, {"NEXT", 0}}},
    {"ReferencesAcrossEnums", "enum eJ { M = 9, }; enum eK { R = M, S, };", {{"M", 9}, {"R", 9}, {"S", 10}}},
    {"EmptyEnum", "enum eL { };", {}},
    {"EmptyFile", "", {}},
};

class SourceCodeParserGoodTest : public testing::TestWithParam<GoodCase>
{
};

TEST_P(SourceCodeParserGoodTest, DefinesEveryEnumerator)
{
    const GoodCase& c = GetParam();
    CLogCapture log;
    CDefineHandlers handlers;
    // Defined beforehand with an unsigned value, so the test can check that parsed enumerators are
    // appended after it and are not marked unsigned.
    handlers.Define("BEFORE", 42u);
    Strong<Stream> source = TextStream(c.input);
    EXPECT_TRUE(handlers.Process(source, "good.h"));
    Defines expected = {{"BEFORE", 42}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(Collect(handlers), expected);
    EXPECT_TRUE(handlers.GetDefines()[0].m_bUnsigned);
    for (size_t i = 1; i < handlers.GetDefines().size(); ++i)
        EXPECT_FALSE(handlers.GetDefines()[i].m_bUnsigned);
    // A header that parses must log nothing.
    EXPECT_EQ(log.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Parser, SourceCodeParserGoodTest, testing::ValuesIn(kGoodCases), CaseName<GoodCase>);

// --- Headers that do not parse ---

struct BadCase
{
    const char* name;
    std::string input;
    int line;
    const char* message;
    Defines kept; // what was defined before the error
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

// line is where the error is reported, and message is the text after "bad.h(line): ". Enumerators
// defined before the error stay defined, as with A in OtherDeclaration. NulByte gives its length
// 16 explicitly so that the trailing '\0' stays in the string.
const BadCase kBadCases[] = {
    {"NegativeValue", "enum eY { A = -1 };", 1, "unexpected '-'", {}},
    {"OtherDeclaration", "enum eA { A, };\nint x;", 2, "unexpected identifier 'int'", {{"A", 0}}},
    {"ValueWithoutComma", "enum e { A = 1 B, };", 1, "got 'B' expected ','", {{"A", 1}}},
    {"UnknownType", "enum e : float { A, };", 1, "unexpected identifier 'float'", {}},
    {"MissingType", "enum e : { A, };", 1, "unexpected '{'", {}},
    {"UnknownName", "enum e { A = Q, };", 1, "unexpected identifier 'Q'", {}},
    {"MissingValue", "enum e { A = , };", 1, "unexpected ','", {}},
    {"FloatValue", "enum e { A = 1.5, };", 1, "unexpected '1.5'", {}},
    {"MissingSemicolon", "enum e { A, }\nenum f { B, };", 2, "got 'enum' expected ';'", {{"A", 0}}},
    {"MissingName", "enum { A, };", 1, "got '{' expected 'identifier'", {}},
    {"EndInsideBraces", "enum e { A,\n", 2, "got 'end of file' expected 'identifier'", {{"A", 0}}},
    {"KeywordAsEnumerator", "enum e { class, };", 1, "got 'class' expected 'identifier'", {}},
    {"UnterminatedComment", "enum e { A, };\n/* open", 2, "missing \"*/\" in comment", {{"A", 0}}},
    {"HexWithoutDigits", "enum e { A = 0x, };", 1, "hexadecimal number expected", {}},
    {"HexTooLong", "enum e { A = 0x12345678901234567, };", 1, "too many digits for an Hex number", {}},
    {"BadOctal", "enum e { A = 08, };", 1, "invalid octal number", {}},
    {"DecimalTooLong", "enum e { A = 99999999999999999999, };", 1, "error parsing the string", {}},
    {"EmptyConstant", "enum e { A = '', };", 1, "empty constant", {}},
    {"ConstantTooLong", "enum e { A = 'ab', };", 1, "constant too long", {}},
    {"NewlineInConstant", "enum e { A = '\n', };", 1, "newline in a constant", {}},
    {"NewlineInString", "enum e { A = \"a\nb\", };", 1, "newline in a constant", {}},
    {"UnfinishedString", "enum e { A = \"abc", 1, "unfinished string", {}},
    {"BadEscape", "enum e { A = \"\\q\", };", 1, "unrecognised escaper char", {}},
    {"ExponentWithoutDigits", "enum e { A = 1e, };", 1, "exponent expected", {}},
    {"TwoDots", "enum e { .. };", 1, "invalid token '..'", {}},
    {"ControlCharacter", "enum e\x01 { A, };", 1, "unexpected character(control)", {}},
    {"NulByte", std::string("enum e { A, };\n\0", 16), 2, "unexpected character(control)", {{"A", 0}}},
};

class SourceCodeParserBadTest : public testing::TestWithParam<BadCase>
{
};

TEST_P(SourceCodeParserBadTest, LogsFileLineAndMessage)
{
    const BadCase& c = GetParam();
    CLogCapture log;
    CDefineHandlers handlers;
    Strong<Stream> source = TextStream(c.input);
    // Process reports through the log; the same input is then run through CSourceCodeParser
    // directly to check the bare message and line.
    EXPECT_FALSE(handlers.Process(source, "bad.h"));
    EXPECT_EQ(Collect(handlers), c.kept);
    const std::string expected = "bad.h(" + std::to_string(c.line) + "): " + c.message;
    const std::string text = log.Text();
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // A failed file must log a single line: its first and last newline are then at the same place,
    // or both absent.
    EXPECT_EQ(text.find('\n'), text.rfind('\n')) << "one line per file: " << text;

    CSourceCodeParser parser;
    CDefineHandlers again;
    Strong<Stream> second = TextStream(c.input);
    // A separate CDefineHandlers keeps this run apart from the first run's defines.
    EXPECT_FALSE(parser.Assemble(second, "bad.h", &again));
    EXPECT_STREQ(parser.GetErrorText(), c.message);
    EXPECT_EQ(parser.GetErrorLine(), c.line);
}

INSTANTIATE_TEST_SUITE_P(Parser, SourceCodeParserBadTest, testing::ValuesIn(kBadCases), CaseName<BadCase>);

TEST(SourceCodeParserTypesTest, RegisteredTypeIsAccepted)
{
    CSourceCodeParser parser;
    CDefineHandlers handlers;
    const std::string text = "enum e : Colour { A, };";
    Strong<Stream> first = TextStream(text);
    EXPECT_FALSE(parser.Assemble(first, "types.h", &handlers));
    // GetErrorMessage joins file, line and message in the same form as the log line.
    EXPECT_EQ(parser.GetErrorMessage(), "types.h(1): unexpected identifier 'Colour'");
    parser.RegisterType("Colour", 4);
    // A new stream is made over the text for the second attempt on the same parser.
    Strong<Stream> second = TextStream(text);
    EXPECT_TRUE(parser.Assemble(second, "types.h", &handlers));
    // The failed attempt defined nothing before the type error, so only A is present.
    EXPECT_EQ(Collect(handlers), (Defines{{"A", 0}}));
}

// --- The game headers of the built-in archive ---

struct HeaderCase
{
    const char* name;
    const char* file;
    std::vector<std::pair<const char*, int32_t>> samples;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// A few names with the values expected in each header; PED_PLAYER is a value above INT32_MAX read
// through int32_t.
const HeaderCase kHeaderCases[] = {
    {"GTAIII",
     "GTAIIIEnums.h",
     {{"WEAPON_COLT45", 2}, {"VEHICLE_INFERNUS", 101}, {"VEHICLE_TRAIN", 124}, {"WEATHER_FOGGY", 3}}},
    {"GTAVC", "GTAVCEnums.h", {{"WEAPON_PYTHON", 18}, {"VEHICLE_INFERNUS", 141}, {"VEHICLE_VICECHEE", 236}}},
    {"GTASA",
     "GTASAEnums.h",
     {{"WEAPON_DEAGLE", 24}, {"VEHICLE_INFERNUS", 411}, {"VEHICLE_UTILITYTRAILER", 611}, {"PED_CJ", 0}}},
    {"GTAIV", "GTAIVEnums.h", {{"WEAPON_DEAGLE", 9}, {"VEHICLE_ADMIRAL", 0}, {"PED_PLAYER", 0x6F0783F5}}},
};

class GameHeaderTest : public testing::TestWithParam<HeaderCase>
{
};

TEST_P(GameHeaderTest, ParsesWithUniqueUpperCaseNames)
{
    const HeaderCase& c = GetParam();
    // Reads the header file straight from the source tree.
    const std::string path = std::string(BRINDLE_SOURCE_DIR) + "/data/builtin/GTAInterface/" + c.file;
    Strong<Stream> source = Strong<Stream>::Adopt(CStandardStream::Open(path.c_str(), "rb"));
    // Open gives null for a missing file, and the failure message shows the path.
    ASSERT_TRUE(source) << path;
    CLogCapture log;
    CDefineHandlers handlers;
    EXPECT_TRUE(handlers.Process(source, c.file));
    EXPECT_EQ(log.Text(), "");
    EXPECT_GT(handlers.GetDefines().size(), 100u);

    std::set<std::string> names;
    for (const CDefineHandlers::tDefine& define : handlers.GetDefines())
    {
        // insert returns false in second for a name seen before, which catches duplicates across
        // every enum in the file.
        EXPECT_TRUE(names.insert(define.m_Name).second) << "twice: " << define.m_Name;
        for (char letter : define.m_Name)
            EXPECT_TRUE(isupper(static_cast<unsigned char>(letter)) || isdigit(static_cast<unsigned char>(letter)) ||
                        letter == '_')
                << define.m_Name;
    }
    for (const auto& sample : c.samples)
    {
        // Find looks a define up by name and gives null when it is missing.
        const CDefineHandlers::tDefine* define = handlers.Find(sample.first);
        ASSERT_NE(define, nullptr) << sample.first;
        EXPECT_EQ(define->m_Value, sample.second) << sample.first;
    }
}

INSTANTIATE_TEST_SUITE_P(Builtin, GameHeaderTest, testing::ValuesIn(kHeaderCases), CaseName<HeaderCase>);

} // namespace
