// The tokenizer of the constant headers: comments, identifiers and keywords, numbers, character
// constants, strings and operators.
#include "Engine/Lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Tarnwell3D
{

// Indexed by token - TK_WHILE.
static const char* const kKeywords[] = {
    "while",      "do",     "if",     "else",  "break",   "continue", "return",   "null",   "function", "for",
    "foreach",    "in",     "typeof", "base",  "delete",  "true",     "false",    "switch", "case",     "default",
    "this",       "clone",  "resume", "yield", "try",     "catch",    "throw",    "class",  "extends",  "constructor",
    "instanceof", "static", "enum",   "const", "rawcall", "__LINE__", "__FILE__", "let",    "end",
};
// Ties the table to the enum: a keyword token added without its name here, or the reverse, stops
// the build.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == TK_END - TK_WHILE + 1, "one name per keyword");

// Indexed by token - TK_EQ.
static const char* const kOperators[] = {
    "==", "!=", "<=", ">=", "<=>", "&&", "||", "++", "--",  "+=", "-=", "*=",
    "/=", "%=", "<<", ">>", ">>>", "<-", "->", "::", "...", "</", "/>",
};
// Same check for the operator tokens from TK_EQ to TK_LAST.
static_assert(sizeof(kOperators) / sizeof(kOperators[0]) == TK_LAST - TK_EQ + 1, "one name per operator");

CLexer::CLexer(Stream* source) : m_pSource(source)
{
    // Loads the first byte so m_Current holds the character under examination before Lex runs.
    Next();
}

void CLexer::Next()
{
    // Refills only once every buffered byte has been handed out; a read of zero bytes, or no
    // source at all, marks the end with kEnd.
    if (m_BufferPosition == m_BufferLength)
    {
        m_BufferPosition = 0;
        m_BufferLength = m_pSource ? m_pSource->Read(m_Buffer, sizeof(m_Buffer)) : 0;
        if (m_BufferLength == 0)
        {
            m_Current = kEnd;
            return;
        }
    }
    m_Current = m_Buffer[m_BufferPosition++];
}

void CLexer::Error(const char* format, ...)
{
    // Only the first error is kept, with the line it was seen on; later calls change nothing, and
    // Lex returns 0 from then on.
    if (m_bError)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(m_szError, sizeof(m_szError), format, args);
    va_end(args);
    m_bError = true;
    m_ErrorLine = m_Line;
}

const char* CLexer::GetTokenName(int token)
{
    // Tokens that carry a value get a generic name; 0 is the end token that Lex returns.
    switch (token)
    {
    case 0:
        return "end of file";
    case TK_IDENTIFIER:
        return "identifier";
    case TK_STRING_LITERAL:
        return "string literal";
    case TK_INTEGER:
        return "integer";
    case TK_FLOAT:
        return "float";
    }
    if (token >= TK_WHILE && token <= TK_END)
        return kKeywords[token - TK_WHILE];
    if (token >= TK_EQ && token <= TK_LAST)
        return kOperators[token - TK_EQ];
    // Single-character tokens and unknown numbers have no name here; Describe handles them.
    return nullptr;
}

std::string CLexer::Describe(int token) const
{
    // For identifiers, strings and numbers this shows the most recently read value, since m_Text,
    // m_Integer and m_Float hold only the last one.
    char text[32];
    switch (token)
    {
    case TK_IDENTIFIER:
    case TK_STRING_LITERAL:
        return m_Text;
    case TK_INTEGER:
        snprintf(text, sizeof(text), "%lld", static_cast<long long>(m_Integer));
        return text;
    case TK_FLOAT:
        snprintf(text, sizeof(text), "%g", m_Float);
        return text;
    }
    if (const char* name = GetTokenName(token))
        return name;
    // Printable characters describe themselves, so '+' gives "+", while a control code such as 7
    // falls through to "\x07".
    if (token > ' ' && token < 127)
        return std::string(1, static_cast<char>(token));
    snprintf(text, sizeof(text), "\\x%02X", token & 0xFF); // a byte that would not print
    return text;
}

void CLexer::SkipLine()
{
    // Stops on the line feed without consuming it, so Lex still counts the line.
    while (m_Current != '\n' && m_Current != kEnd)
        Next();
}

bool CLexer::SkipBlockComment()
{
    for (;;)
    {
        // Reaching the end inside a comment is an error, and Lex then returns 0.
        if (m_Current == kEnd)
        {
            Error("missing \"*/\" in comment");
            return false;
        }
        if (m_Current == '\n')
            ++m_Line;
        if (m_Current == '*')
        {
            Next();
            if (m_Current == '/')
            {
                Next();
                return true;
            }
            continue; // the character after '*' may itself be a '*' or a line feed
        }
        Next();
    }
}

bool CLexer::Accept(int c)
{
    // Consumes the current character only when it matches, which lets Lex try longer operators
    // after a shorter prefix.
    if (m_Current != c)
        return false;
    Next();
    return true;
}

int CLexer::Lex()
{
    // After an error the loop is not entered again and 0 comes back, the same value as the end of
    // input; callers tell the two apart by the error flag.
    while (!m_bError)
    {
        const int c = m_Current;
        switch (c)
        {
        case kEnd:
            return 0;
        case '\n':
            // Newlines between tokens are counted here; comments and verbatim strings count their
            // own.
            ++m_Line;
            Next();
            continue;
        case ' ':
        case '\t':
        case '\r':
        case '\v':
        case '\f':
            Next();
            continue;
        case '#': // preprocessor lines (#pragma, #include) carry nothing the constants need
            SkipLine();
            continue;
        case '/':
            Next();
            // After the first '/', a second one starts a line comment, '*' a block comment, '='
            // gives /= and '>' the closing "/>".
            if (Accept('/'))
            {
                SkipLine();
                continue;
            }
            if (Accept('*'))
            {
                if (!SkipBlockComment())
                    return 0;
                continue;
            }
            if (Accept('='))
                return TK_DIVEQ;
            if (Accept('>'))
                return TK_ATTR_CLOSE;
            return '/';
        case '=':
            Next();
            if (Accept('='))
                return TK_EQ;
            return '=';
        case '!':
            Next();
            if (Accept('='))
                return TK_NE;
            return '!';
        case '<':
            Next();
            // Testing '=' then '>' makes "<=>" win over "<=", and "<-", "<<" and "</" each take
            // one extra character.
            if (Accept('='))
            {
                if (Accept('>'))
                    return TK_3WAYSCMP;
                return TK_LE;
            }
            if (Accept('-'))
                return TK_NEWSLOT;
            if (Accept('<'))
                return TK_SHIFTL;
            if (Accept('/'))
                return TK_ATTR_OPEN;
            return '<';
        case '>':
            Next();
            if (Accept('='))
                return TK_GE;
            // After ">>" a third '>' gives the unsigned shift, otherwise the plain one.
            if (!Accept('>'))
                return '>';
            if (Accept('>'))
                return TK_USHIFTR;
            return TK_SHIFTR;
        case '&':
            Next();
            if (Accept('&'))
                return TK_AND;
            return '&';
        case '|':
            Next();
            if (Accept('|'))
                return TK_OR;
            return '|';
        case ':':
            Next();
            if (Accept(':'))
                return TK_DOUBLE_COLON;
            return ':';
        case '*':
            Next();
            if (Accept('='))
                return TK_MULEQ;
            return '*';
        case '%':
            Next();
            if (Accept('='))
                return TK_MODEQ;
            return '%';
        case '+':
            Next();
            if (Accept('='))
                return TK_PLUSEQ;
            if (Accept('+'))
                return TK_PLUSPLUS;
            return '+';
        case '-':
            Next();
            if (Accept('='))
                return TK_MINUSEQ;
            if (Accept('-'))
                return TK_MINUSMINUS;
            if (Accept('>'))
                return TK_ARROW;
            return '-';
        case '.':
            Next();
            // One dot is a token and three are the variadic token, but exactly two are an error;
            // ".5" lexes as '.' followed by 5.
            if (!Accept('.'))
                return '.';
            if (!Accept('.'))
            {
                Error("invalid token '..'");
                return 0;
            }
            return TK_VARPARAMS;
        case '@':
            Next();
            // Only '@' directly followed by a quote opens a verbatim string; otherwise '@' stands
            // alone.
            if (!Accept('"'))
                return '@';
            return ReadString(true);
        case '"':
            Next();
            return ReadString(false);
        case '\'':
            Next();
            return ReadCharacterConstant();
        }
        if (isdigit(c))
            return ReadNumber();
        if (isalpha(c) || c == '_')
            return ReadIdentifier();
        // Control bytes that are not whitespace stop the lexing.
        if (c < ' ' || c == 127)
        {
            Error("unexpected character(control)");
            return 0;
        }
        Next();
        return c; // any other byte stands for itself; the parser rejects what it does not expect
    }
    return 0;
}

// m_Text keeps the word whether or not it turns out to be a keyword.
int CLexer::ReadIdentifier()
{
    m_Text.clear();
    while (m_Current != kEnd && (isalnum(m_Current) || m_Current == '_'))
    {
        m_Text += static_cast<char>(m_Current);
        Next();
    }
    // Keywords are matched case-sensitively by a linear scan once the whole word has been read.
    for (int token = TK_WHILE; token <= TK_END; ++token)
    {
        if (m_Text == kKeywords[token - TK_WHILE])
            return token;
    }
    return TK_IDENTIFIER;
}

int CLexer::ReadNumber()
{
    uint64_t value = 0;
    // A leading zero selects hex ("0x"), octal (more digits follow) or a decimal or float that
    // starts with 0.
    if (m_Current == '0')
    {
        Next();
        if (m_Current == 'x' || m_Current == 'X')
        {
            Next();
            int digits = 0;
            for (; m_Current != kEnd && isxdigit(m_Current); Next())
            {
                // Sixteen hex digits fill exactly 64 bits, so a seventeenth is refused;
                // 0xFFFFFFFFFFFFFFFF is accepted and ends up as -1 after the cast to int64_t.
                if (++digits > 16)
                {
                    Error("too many digits for an Hex number");
                    return 0;
                }
                value = value * 16 + (isdigit(m_Current) ? m_Current - '0' : (tolower(m_Current) - 'a' + 10));
            }
            if (digits == 0)
            {
                Error("hexadecimal number expected");
                return 0;
            }
            m_Integer = static_cast<int64_t>(value);
            return TK_INTEGER;
        }
        if (m_Current != kEnd && isdigit(m_Current))
        {
            for (; m_Current != kEnd && isdigit(m_Current); Next())
            {
                // Any digit run after a leading 0 is octal, so "010" is 8 and "09" is an error.
                if (m_Current > '7')
                {
                    Error("invalid octal number");
                    return 0;
                }
                // Checked before multiplying: the largest value passing it, 2^61 - 1, times 8 plus
                // 7 is exactly UINT64_MAX, so no digit can wrap.
                if (value > (UINT64_MAX >> 3))
                {
                    Error("error parsing the string");
                    return 0;
                }
                value = value * 8 + (m_Current - '0');
            }
            m_Integer = static_cast<int64_t>(value);
            return TK_INTEGER;
        }
        // The 0 was already consumed, so it is put back in the text for cases such as "0.5" or a
        // lone "0".
        m_Text = "0";
    }
    else
        m_Text.clear();

    bool isFloat = false;
    for (; m_Current != kEnd && isdigit(m_Current); Next())
        m_Text += static_cast<char>(m_Current);
    // The fraction part may be empty: "1." reads as the float 1.
    if (m_Current == '.')
    {
        isFloat = true;
        m_Text += '.';
        for (Next(); m_Current != kEnd && isdigit(m_Current); Next())
            m_Text += static_cast<char>(m_Current);
    }
    if (m_Current == 'e' || m_Current == 'E')
    {
        isFloat = true;
        // An 'E' is stored as 'e'; strtod reads both.
        m_Text += 'e';
        Next();
        if (m_Current == '+' || m_Current == '-')
        {
            m_Text += static_cast<char>(m_Current);
            Next();
        }
        // An exponent needs at least one digit, so "1e" or "1e+" is an error.
        if (m_Current == kEnd || !isdigit(m_Current))
        {
            Error("exponent expected");
            return 0;
        }
        for (; m_Current != kEnd && isdigit(m_Current); Next())
            m_Text += static_cast<char>(m_Current);
    }
    // Cleared so an ERANGE left over from earlier calls is not mistaken for an overflow of this
    // number.
    errno = 0;
    if (isFloat)
    {
        m_Float = strtod(m_Text.c_str(), nullptr);
        return TK_FLOAT;
    }
    value = strtoull(m_Text.c_str(), nullptr, 10);
    // Decimal integers above UINT64_MAX are refused here.
    if (errno == ERANGE)
    {
        Error("error parsing the string");
        return 0;
    }
    m_Integer = static_cast<int64_t>(value);
    return TK_INTEGER;
}

bool CLexer::ReadEscape(std::string& out)
{
    static const struct
    {
        char m_Letter;
        char m_Value;
    } kEscapes[] = {{'t', '\t'}, {'n', '\n'}, {'r', '\r'},  {'a', '\a'}, {'b', '\b'}, {'f', '\f'},
                    {'v', '\v'}, {'0', '\0'}, {'\\', '\\'}, {'"', '"'},  {'\'', '\''}};
    // Entered on the backslash; this steps past it to the escape letter.
    Next(); // the backslash
    if (m_Current == 'x')
    {
        Next();
        int value = 0;
        int digits = 0;
        // At most two hex digits are taken: "\x123" gives the byte 0x12 followed by the character
        // '3'.
        for (; digits < 2 && m_Current != kEnd && isxdigit(m_Current); ++digits, Next())
            value = value * 16 + (isdigit(m_Current) ? m_Current - '0' : (tolower(m_Current) - 'a' + 10));
        if (digits == 0)
        {
            Error("hexadecimal number expected");
            return false;
        }
        out += static_cast<char>(value);
        return true;
    }
    // '\0' is stored as a zero byte inside the std::string, which keeps its length.
    for (const auto& escape : kEscapes)
    {
        if (m_Current == escape.m_Letter)
        {
            out += escape.m_Value;
            Next();
            return true;
        }
    }
    Error("unrecognised escaper char");
    return false;
}

int CLexer::ReadCharacterConstant()
{
    // Entered after the opening quote; this test comes first so two quotes in a row report an
    // empty constant.
    if (m_Current == '\'')
    {
        Error("empty constant");
        return 0;
    }
    std::string text;
    if (m_Current == kEnd)
    {
        Error("unfinished string");
        return 0;
    }
    if (m_Current == '\n')
    {
        Error("newline in a constant");
        return 0;
    }
    if (m_Current == '\\')
    {
        if (!ReadEscape(text))
            return 0;
    }
    else
    {
        text += static_cast<char>(m_Current);
        Next();
    }
    // Only one character or one escape is allowed, so 'ab' fails here.
    if (m_Current != '\'')
    {
        Error("constant too long");
        return 0;
    }
    Next();
    // Read as unsigned char so '\xFF' gives 255 rather than a negative value.
    m_Integer = static_cast<unsigned char>(text[0]);
    return TK_INTEGER;
}

int CLexer::ReadString(bool verbatim)
{
    m_Text.clear();
    for (;;)
    {
        switch (m_Current)
        {
        case kEnd:
            Error("unfinished string");
            return 0;
        // Verbatim strings may span lines, which are counted here; the newline is kept in the
        // text.
        case '\n':
            if (!verbatim)
            {
                Error("newline in a constant");
                return 0;
            }
            ++m_Line;
            break;
        case '\\':
            // In a verbatim string the backslash is an ordinary character.
            if (verbatim)
                break;
            if (!ReadEscape(m_Text))
                return 0;
            // ReadEscape already appended the value and moved on, so the append below is skipped.
            continue;
        // For @"a""b" the first quote of the pair is consumed here and the second is appended
        // after the break, giving a"b.
        case '"':
            Next();
            if (verbatim && m_Current == '"') // a doubled quote stands for one in a verbatim string
                break;
            return TK_STRING_LITERAL;
        }
        m_Text += static_cast<char>(m_Current);
        Next();
    }
}

} // namespace Tarnwell3D
