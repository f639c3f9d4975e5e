// CLexer: splits C-like source text (the game constant headers) into tokens. It reads the bytes of
// a stream it references for its own life, counts lines, and keeps the text of the last identifier
// and the value of the last number. The first error stops it for good. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/Stream.h"

namespace Tarnwell3D
{

// Token codes below 258 are the single characters themselves; 0 is the end of the text.
enum eToken
{
    TK_IDENTIFIER = 258,
    TK_STRING_LITERAL,
    TK_INTEGER,
    TK_FLOAT,
    // Keywords, in the order of the keyword table of Lexer.cpp.
    TK_WHILE,
    TK_DO,
    TK_IF,
    TK_ELSE,
    TK_BREAK,
    TK_CONTINUE,
    TK_RETURN,
    TK_NULL,
    TK_FUNCTION,
    TK_FOR,
    TK_FOREACH,
    TK_IN,
    TK_TYPEOF,
    TK_BASE,
    TK_DELETE,
    TK_TRUE,
    TK_FALSE,
    TK_SWITCH,
    TK_CASE,
    TK_DEFAULT,
    TK_THIS,
    TK_CLONE,
    TK_RESUME,
    TK_YIELD,
    TK_TRY,
    TK_CATCH,
    TK_THROW,
    TK_CLASS,
    TK_EXTENDS,
    TK_CONSTRUCTOR,
    TK_INSTANCEOF,
    TK_STATIC,
    TK_ENUM,
    TK_CONST,
    TK_RAWCALL,
    TK___LINE__,
    TK___FILE__,
    TK_LET,
    TK_END,
    // Operators of more than one character.
    TK_EQ,           // ==
    TK_NE,           // !=
    TK_LE,           // <=
    TK_GE,           // >=
    TK_3WAYSCMP,     // <=>
    TK_AND,          // &&
    TK_OR,           // ||
    TK_PLUSPLUS,     // ++
    TK_MINUSMINUS,   // --
    TK_PLUSEQ,       // +=
    TK_MINUSEQ,      // -=
    TK_MULEQ,        // *=
    TK_DIVEQ,        // /=
    TK_MODEQ,        // %=
    TK_SHIFTL,       // <<
    TK_SHIFTR,       // >>
    TK_USHIFTR,      // >>>
    TK_NEWSLOT,      // <-
    TK_ARROW,        // ->
    TK_DOUBLE_COLON, // ::
    TK_VARPARAMS,    // ...
    TK_ATTR_OPEN,    // </
    TK_ATTR_CLOSE,   // />
    TK_LAST = TK_ATTR_CLOSE,
};

static_assert(TK_LAST <= 326, "token codes end at 326");

class CLexer
{
public:
    // The stream is read from its current position; the lexer holds a reference to it.
    explicit CLexer(Stream* source);
    CLexer(const CLexer&) = delete;
    CLexer& operator=(const CLexer&) = delete;

    // Returns the next token code: a character below 258, an eToken, or 0 at the end of the text.
    // After an error it returns 0 for ever; HasError tells the two ends apart.
    int Lex();

    // Records the first error (formatted into 512 bytes) with the current line and stops lexing.
    // Later errors are dropped so that the first cause is the one reported.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool HasError() const { return m_bError; }
    const char* GetErrorText() const { return m_szError; }
    // The line of the first error, or the current line while there is none. Lines count from 1.
    int GetLine() const { return m_bError ? m_ErrorLine : m_Line; }

    // The last identifier or keyword, the last string literal's text, and the last numbers.
    const std::string& GetText() const { return m_Text; }
    int64_t GetInteger() const { return m_Integer; }
    double GetFloat() const { return m_Float; }

    // A printable form of a token for messages: the character, the keyword or operator, the last
    // identifier's text for TK_IDENTIFIER, "end of file" for 0.
    std::string Describe(int token) const;
    // The name of a token code alone, without the lexer's state ("identifier", "integer", "=="), or
    // null for a single character.
    static const char* GetTokenName(int token);

private:
    static const int kEnd = -1; // m_Current at the end of the text

    void Next();
    // Consumes the current character when it is c.
    bool Accept(int c);
    bool SkipBlockComment();
    void SkipLine();
    int ReadIdentifier();
    int ReadNumber();
    int ReadCharacterConstant();
    int ReadString(bool verbatim);
    bool ReadEscape(std::string& out);

    Strong<Stream> m_pSource;
    unsigned char m_Buffer[4096];
    size_t m_BufferLength = 0;
    size_t m_BufferPosition = 0;
    int m_Current = kEnd;
    int m_Line = 1;

    std::string m_Text;
    int64_t m_Integer = 0;
    double m_Float = 0.0;

    bool m_bError = false;
    int m_ErrorLine = 0;
    char m_szError[512] = {};
};

} // namespace Tarnwell3D
