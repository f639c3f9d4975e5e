// CSourceCodeParser: reads a C header made only of enumerations and hands each enumerator to a
// define table. It accepts `enum Name;` and `enum Name [: Type...] { A, B = 5, C = A, };` and
// reports anything else as an error. One parser per file; the main thread uses it at start-up.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "Engine/DefineHandlers.h"
#include "Engine/Lexer.h"

namespace Tarnwell3D
{

class CSourceCodeParser
{
public:
    // Knows the C and SDL integer type names ("int", "uint8_t", "Sint16" ...).
    CSourceCodeParser();

    // Lets the name stand as an enumeration's underlying type.
    void RegisterType(const char* name, size_t size);

    // Parses the whole stream, appending every enumerator to defines as soon as it is read.
    // Returns false at the first error; GetErrorText and GetErrorLine then say what and where.
    // fileName names the source in GetErrorMessage.
    bool Assemble(Stream* source, const char* fileName, CDefineHandlers* defines);

    const char* GetErrorText() const { return m_ErrorText.c_str(); }
    int GetErrorLine() const { return m_ErrorLine; }
    // "<fileName>(<line>): <text>", the form in which errors are logged.
    std::string GetErrorMessage() const;

private:
    // Each returns false once the lexer holds an error.
    bool Expect(CLexer& lexer, int token, int wanted);
    bool Unexpected(CLexer& lexer, int token);
    // Reads one or more known type names; returns the token after them in *next.
    bool ScanType(CLexer& lexer, int* next);
    bool ParseEnum(CLexer& lexer, CDefineHandlers* defines);
    bool ParseValue(CLexer& lexer, int32_t* value);

    std::map<std::string, size_t> m_Types;
    std::map<std::string, int32_t> m_Enumerators; // this file's, for values naming earlier ones
    std::string m_FileName;
    std::string m_ErrorText;
    int m_ErrorLine = 0;
};

} // namespace Tarnwell3D
