// The enumeration-only parser of the game constant headers.
#include "Engine/SourceCodeParser.h"

namespace Tarnwell3D
{

CSourceCodeParser::CSourceCodeParser()
{
    // Only the names are checked when a type is parsed; "signed" and "unsigned" have size 0
    // because they only qualify the types that follow them.
    static const struct
    {
        const char* m_szName;
        size_t m_Size;
    } kTypes[] = {
        {"signed", 0},  {"unsigned", 0}, {"char", 1},     {"int8_t", 1},   {"uint8_t", 1}, {"Sint8", 1},
        {"Uint8", 1},   {"short", 2},    {"int16_t", 2},  {"uint16_t", 2}, {"Sint16", 2},  {"Uint16", 2},
        {"int", 4},     {"int32_t", 4},  {"uint32_t", 4}, {"Sint32", 4},   {"Uint32", 4},  {"long", 8},
        {"int64_t", 8}, {"uint64_t", 8}, {"Sint64", 8},   {"Uint64", 8},
    };
    for (const auto& type : kTypes)
        RegisterType(type.m_szName, type.m_Size);
}

void CSourceCodeParser::RegisterType(const char* name, size_t size)
{
    // Registering a name again overwrites its size.
    m_Types[name] = size;
}

std::string CSourceCodeParser::GetErrorMessage() const
{
    // For example, "consts.h(12): unexpected ';'".
    return m_FileName + "(" + std::to_string(m_ErrorLine) + "): " + m_ErrorText;
}

bool CSourceCodeParser::Assemble(Stream* source, const char* fileName, CDefineHandlers* defines)
{
    // Results from an earlier run are cleared, so only this stream's enumerators can be named as
    // values.
    m_FileName = fileName ? fileName : "";
    m_Enumerators.clear();
    m_ErrorText.clear();
    m_ErrorLine = 0;

    CLexer lexer(source);
    // Lex returns 0 at the end of the stream, and every top-level token must start an enum.
    for (int token = lexer.Lex(); token != 0; token = lexer.Lex())
    {
        if (token != TK_ENUM)
        {
            Unexpected(lexer, token);
            break;
        }
        if (!ParseEnum(lexer, defines))
            break;
    }
    // Every error goes through lexer.Error, so success is decided by the lexer's error state and
    // not by how the loop ended.
    if (!lexer.HasError())
        return true;
    m_ErrorText = lexer.GetErrorText();
    m_ErrorLine = lexer.GetLine();
    return false;
}

bool CSourceCodeParser::Expect(CLexer& lexer, int token, int wanted)
{
    if (token == wanted)
        return true;
    if (lexer.HasError()) // the lexer stopped on its own error; that one is the cause to report
        return false;
    const char* name = CLexer::GetTokenName(wanted);
    // A token without a name is a single character such as '{', so that character is printed
    // instead.
    const std::string wantedName = name ? name : std::string(1, static_cast<char>(wanted));
    lexer.Error("got '%s' expected '%s'", lexer.Describe(token).c_str(), wantedName.c_str());
    return false;
}

bool CSourceCodeParser::Unexpected(CLexer& lexer, int token)
{
    if (lexer.HasError())
        return false;
    if (token == TK_IDENTIFIER)
        lexer.Error("unexpected identifier '%s'", lexer.GetText().c_str());
    else
        lexer.Error("unexpected '%s'", lexer.Describe(token).c_str());
    return false;
}

bool CSourceCodeParser::ScanType(CLexer& lexer, int* next)
{
    int token = lexer.Lex();
    // The first word must be a known type; any further words are optional.
    if (token != TK_IDENTIFIER || m_Types.count(lexer.GetText()) == 0)
        return Unexpected(lexer, token);
    do
        token = lexer.Lex();
    while (token == TK_IDENTIFIER && m_Types.count(lexer.GetText()) != 0); // "unsigned long long"
    *next = token;
    return !lexer.HasError();
}

bool CSourceCodeParser::ParseValue(CLexer& lexer, int32_t* value)
{
    const int token = lexer.Lex();
    if (token == TK_INTEGER)
    {
        *value = static_cast<int32_t>(static_cast<uint32_t>(lexer.GetInteger())); // hashes above 2^31 wrap
        return true;
    }
    if (token == TK_IDENTIFIER)
    {
        // Only enumerators read earlier in this file count; an unknown name is an error.
        const auto earlier = m_Enumerators.find(lexer.GetText());
        if (earlier != m_Enumerators.end())
        {
            *value = earlier->second;
            return true;
        }
    }
    return Unexpected(lexer, token);
}

bool CSourceCodeParser::ParseEnum(CLexer& lexer, CDefineHandlers* defines)
{
    if (!Expect(lexer, lexer.Lex(), TK_IDENTIFIER))
        return false;
    int token = lexer.Lex();
    if (token == ';') // a declaration only
        return true;
    // The underlying type is checked for known names but does not limit the values.
    if (token == ':' && !ScanType(lexer, &token))
        return false;
    if (!Expect(lexer, token, '{'))
        return false;

    // Values without '=' continue from the previous value: A, B = 5, C gives 0, 5, 6.
    int32_t next = 0;
    for (token = lexer.Lex(); token != '}'; token = lexer.Lex())
    {
        if (!Expect(lexer, token, TK_IDENTIFIER))
            return false;
        const std::string name = lexer.GetText();
        int32_t value = next;
        token = lexer.Lex();
        if (token == '=')
        {
            if (!ParseValue(lexer, &value))
                return false;
            token = lexer.Lex();
        }
        // Each enumerator is defined as soon as it is read, so those defined before a later error
        // stay defined.
        defines->Define(name.c_str(), static_cast<int>(value));
        m_Enumerators[name] = value;
        // Adding as unsigned makes 2147483647 wrap to -2147483648 instead of overflowing a signed
        // value.
        next = static_cast<int32_t>(static_cast<uint32_t>(value) + 1);
        if (token == '}') // the last enumerator may go without a comma, as C allows
            break;
        if (!Expect(lexer, token, ','))
            return false;
    }
    // The closing brace must be followed by ';'.
    return Expect(lexer, lexer.Lex(), ';');
}

} // namespace Tarnwell3D
