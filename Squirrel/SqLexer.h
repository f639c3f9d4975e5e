// Tokenizer of Squirrel source. Reads one byte at a time through the host's read function (a zero
// byte ends the input) and tracks line and column for error messages. Errors throw
// SQCompileError with the lexer's reading position, counted the way the stock compiler counts it
// (a line break inside a string or comment does not restart the column), so messages match.
#pragma once

#include "Squirrel/squirrel.h"

#include <string>

enum SQToken
{
    TK_EOF = 0,
    // single-character tokens use their character value
    TK_IDENTIFIER = 256,
    TK_STRING_LITERAL,
    TK_INTEGER,
    TK_FLOAT,
    TK_BASE,
    TK_BREAK,
    TK_CASE,
    TK_CATCH,
    TK_CLASS,
    TK_CLONE,
    TK_CONTINUE,
    TK_CONST,
    TK_DEFAULT,
    TK_DELETE,
    TK_ELSE,
    TK_ENUM,
    TK_EXTENDS,
    TK_FOR,
    TK_FOREACH,
    TK_FUNCTION,
    TK_IF,
    TK_IN,
    TK_LOCAL,
    TK_NULL,
    TK_RESUME,
    TK_RETURN,
    TK_SWITCH,
    TK_THIS,
    TK_THROW,
    TK_TRY,
    TK_TYPEOF,
    TK_WHILE,
    TK_YIELD,
    TK_CONSTRUCTOR,
    TK_INSTANCEOF,
    TK_TRUE,
    TK_FALSE,
    TK_STATIC,
    TK_LINE,
    TK_FILE,
    TK_RAWCALL,
    TK_DO,
    TK_EQ,
    TK_NE,
    TK_LE,
    TK_GE,
    TK_AND,
    TK_OR,
    TK_3WAYSCMP,
    TK_PLUSEQ,
    TK_MINUSEQ,
    TK_MULEQ,
    TK_DIVEQ,
    TK_MODEQ,
    TK_PLUSPLUS,
    TK_MINUSMINUS,
    TK_NEWSLOT,
    TK_SHIFTL,
    TK_SHIFTR,
    TK_USHIFTR,
    TK_DOUBLE_COLON,
    TK_VARPARAMS,
    TK_ATTR_OPEN,
    TK_ATTR_CLOSE
};

struct SQCompileError
{
    std::string m_message;
    SQInteger m_line;
    SQInteger m_column;
};

class SQLexer
{
public:
    SQLexer(SQLEXREADFUNC read, SQUserPointer up);
    // Reads the next token into the public fields below and returns it.
    SQInteger Lex();
    [[noreturn]] void Error(const std::string& message) const;
    static const char* TokenText(SQInteger token);

    SQInteger m_token = 0;
    SQInteger m_prevToken = 0; // the token before the current one
    std::string m_string;      // identifier or string literal
    SQInteger m_integer = 0;
    SQFloat m_float = 0;
    SQInteger m_line = 1;         // line of the current token
    SQInteger m_prevLine = 1;     // line of the previous token
    bool m_newlineBefore = false; // a line break precedes the current token

private:
    void Next();
    void ReadString(int delimiter, bool verbatim);
    void ReadNumber();
    void ReadIdentifier();
    SQInteger Keyword(const std::string& id) const;

    SQLEXREADFUNC m_read;
    SQUserPointer m_up;
    // Skips a line break between tokens.
    void NextLine();

    int m_char = 0;
    SQInteger m_curLine = 1;
    SQInteger m_errorLine = 1;    // reading position reported by errors
    SQInteger m_errorColumn = -1; // the first character of the input is column 0
};
