// Squirrel tokenizer.
#include "SqLexer.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace
{
// The map is built once, on the first call, and shared by Keyword for lookups and by TokenText for
// the reverse lookup from token to spelling. "__LINE__" and "__FILE__" can match because IsIdStart
// accepts '_'.
const std::unordered_map<std::string, SQInteger>& Keywords()
{
    static const std::unordered_map<std::string, SQInteger> k = {{"base", TK_BASE},
                                                                 {"break", TK_BREAK},
                                                                 {"case", TK_CASE},
                                                                 {"catch", TK_CATCH},
                                                                 {"class", TK_CLASS},
                                                                 {"clone", TK_CLONE},
                                                                 {"continue", TK_CONTINUE},
                                                                 {"const", TK_CONST},
                                                                 {"default", TK_DEFAULT},
                                                                 {"delete", TK_DELETE},
                                                                 {"else", TK_ELSE},
                                                                 {"enum", TK_ENUM},
                                                                 {"extends", TK_EXTENDS},
                                                                 {"for", TK_FOR},
                                                                 {"foreach", TK_FOREACH},
                                                                 {"function", TK_FUNCTION},
                                                                 {"if", TK_IF},
                                                                 {"in", TK_IN},
                                                                 {"local", TK_LOCAL},
                                                                 {"null", TK_NULL},
                                                                 {"resume", TK_RESUME},
                                                                 {"return", TK_RETURN},
                                                                 {"switch", TK_SWITCH},
                                                                 {"this", TK_THIS},
                                                                 {"throw", TK_THROW},
                                                                 {"try", TK_TRY},
                                                                 {"typeof", TK_TYPEOF},
                                                                 {"while", TK_WHILE},
                                                                 {"yield", TK_YIELD},
                                                                 {"constructor", TK_CONSTRUCTOR},
                                                                 {"instanceof", TK_INSTANCEOF},
                                                                 {"true", TK_TRUE},
                                                                 {"false", TK_FALSE},
                                                                 {"static", TK_STATIC},
                                                                 {"__LINE__", TK_LINE},
                                                                 {"__FILE__", TK_FILE},
                                                                 {"rawcall", TK_RAWCALL},
                                                                 {"do", TK_DO}};
    return k;
}

// Only ASCII letters and '_' start identifiers, so a byte of 0x80 or above falls through to the
// default case of Lex as a token of its own.
bool IsIdStart(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}
bool IsHex(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

// Reads the first byte ahead, because Lex always decides from m_char. This first Next moves
// m_errorColumn from -1 to 0.
SQLexer::SQLexer(SQLEXREADFUNC read, SQUserPointer up) : m_read(read), m_up(up)
{
    Next();
}

void SQLexer::Next()
{
    // Any value of zero or below from the host's read function becomes 0, and 0 is what every loop
    // here treats as end of input. Only the low byte of a positive value is kept.
    SQInteger c = m_read(m_up);
    m_char = c > 0 ? int(c & 0xFF) : 0;
    // Every byte advances the column, newline included, and only NextLine resets it. m_curLine
    // goes up as soon as a newline becomes the current character. It is kept apart from
    // m_errorLine, which only NextLine and the string and comment loops advance.
    ++m_errorColumn;
    if (m_char == '\n')
        ++m_curLine;
}

// Used only for newlines between tokens. Newlines inside strings and comments bump m_errorLine but
// leave the column running.
void SQLexer::NextLine()
{
    Next();
    ++m_errorLine;
    m_errorColumn = 1;
}

void SQLexer::Error(const std::string& message) const
{
    throw SQCompileError{message, m_errorLine, m_errorColumn};
}

SQInteger SQLexer::Keyword(const std::string& id) const
{
    auto it = Keywords().find(id);
    return it == Keywords().end() ? SQInteger(TK_IDENTIFIER) : it->second;
}

// Skips blanks and comments until a token starts, then records it in m_token. Each pass of the
// loop resets m_line, so the token gets the line of its first character, not the line of the
// skipped text before it.
SQInteger SQLexer::Lex()
{
    m_prevLine = m_line;
    m_prevToken = m_token;
    m_newlineBefore = false;
    for (;;)
    {
        m_line = m_curLine;
        switch (m_char)
        {
        // Next is not called here, so calling Lex again after the end keeps returning TK_EOF.
        case 0:
            return m_token = TK_EOF;
        case '\n':
            m_newlineBefore = true;
            NextLine();
            continue;
        case ' ':
        case '\t':
        case '\r':
        case '\f':
        case '\v':
            Next();
            continue;
        // Stops on the newline without consuming it, so the '\n' case still sets m_newlineBefore
        // and resets the column.
        case '#':
            while (m_char != '\n' && m_char != 0)
                Next();
            continue;
        case '/':
            Next();
            if (m_char == '/')
            {
                while (m_char != '\n' && m_char != 0)
                    Next();
                continue;
            }
            if (m_char == '*')
            {
                Next();
                for (;;)
                {
                    if (m_char == 0)
                        Error("missing \"*/\" in comment");
                    // A newline inside a block comment still counts as one before the next token,
                    // as in the '\n' case.
                    if (m_char == '\n')
                    {
                        m_newlineBefore = true;
                        ++m_errorLine;
                    }
                    if (m_char == '*')
                    {
                        Next();
                        if (m_char == '/')
                        {
                            Next();
                            break;
                        }
                        continue;
                    }
                    Next();
                }
                continue;
            }
            if (m_char == '=')
            {
                Next();
                return m_token = TK_DIVEQ;
            }
            if (m_char == '>')
            {
                Next();
                return m_token = TK_ATTR_CLOSE;
            }
            return m_token = '/';
        case '=':
            Next();
            if (m_char == '=')
            {
                Next();
                return m_token = TK_EQ;
            }
            return m_token = '=';
        // Checks longest first within each branch. "<=" then '>' gives TK_3WAYSCMP, "<-" gives
        // TK_NEWSLOT, "<<" gives TK_SHIFTL, and "</" gives TK_ATTR_OPEN.
        case '<':
            Next();
            if (m_char == '=')
            {
                Next();
                if (m_char == '>')
                {
                    Next();
                    return m_token = TK_3WAYSCMP;
                }
                return m_token = TK_LE;
            }
            if (m_char == '-')
            {
                Next();
                return m_token = TK_NEWSLOT;
            }
            if (m_char == '<')
            {
                Next();
                return m_token = TK_SHIFTL;
            }
            if (m_char == '/')
            {
                Next();
                return m_token = TK_ATTR_OPEN;
            }
            return m_token = '<';
        case '>':
            Next();
            if (m_char == '=')
            {
                Next();
                return m_token = TK_GE;
            }
            // There is no shift-assign token, so ">>=" comes out as TK_SHIFTR followed by '='.
            if (m_char == '>')
            {
                Next();
                if (m_char == '>')
                {
                    Next();
                    return m_token = TK_USHIFTR;
                }
                return m_token = TK_SHIFTR;
            }
            return m_token = '>';
        case '!':
            Next();
            if (m_char == '=')
            {
                Next();
                return m_token = TK_NE;
            }
            return m_token = '!';
        case '@':
            Next();
            // Only '@' directly before '"' starts a verbatim string. "@'" gives '@' followed by a
            // character constant.
            if (m_char == '"')
            {
                ReadString('"', true);
                return m_token = TK_STRING_LITERAL;
            }
            return m_token = '@';
        case '"':
        case '\'':
        {
            int delim = m_char;
            ReadString(delim, false);
            if (delim == '\'')
            {
                if (m_string.empty())
                    Error("empty constant");
                if (m_string.size() > 1)
                    Error("constant too long");
                m_integer = static_cast<unsigned char>(m_string[0]);
                return m_token = TK_INTEGER;
            }
            return m_token = TK_STRING_LITERAL;
        }
        case '{':
        case '}':
        case '(':
        case ')':
        case '[':
        case ']':
        case ';':
        case ',':
        case '?':
        case '~':
        {
            int c = m_char;
            Next();
            return m_token = c;
        }
        // '^' has no compound form, so "^=" comes out as '^' then '='. "%=" gives TK_MODEQ and
        // "*=" gives TK_MULEQ.
        case '^':
        case '%':
        case '*':
        {
            int c = m_char;
            Next();
            if (m_char == '=' && c != '^')
            {
                Next();
                return m_token = (c == '%' ? TK_MODEQ : TK_MULEQ);
            }
            return m_token = c;
        }
        // Two dots must be followed by a third: "..." gives TK_VARPARAMS and ".." is an error.
        // Numbers never start with '.', so ".5" comes out as '.' followed by the integer 5.
        case '.':
            Next();
            if (m_char == '.')
            {
                Next();
                if (m_char != '.')
                    Error("invalid token '..'");
                Next();
                return m_token = TK_VARPARAMS;
            }
            return m_token = '.';
        case '&':
            Next();
            if (m_char == '&')
            {
                Next();
                return m_token = TK_AND;
            }
            return m_token = '&';
        case '|':
            Next();
            if (m_char == '|')
            {
                Next();
                return m_token = TK_OR;
            }
            return m_token = '|';
        case ':':
            Next();
            if (m_char == ':')
            {
                Next();
                return m_token = TK_DOUBLE_COLON;
            }
            return m_token = ':';
        case '+':
            Next();
            if (m_char == '=')
            {
                Next();
                return m_token = TK_PLUSEQ;
            }
            if (m_char == '+')
            {
                Next();
                return m_token = TK_PLUSPLUS;
            }
            return m_token = '+';
        case '-':
            Next();
            if (m_char == '=')
            {
                Next();
                return m_token = TK_MINUSEQ;
            }
            if (m_char == '-')
            {
                Next();
                return m_token = TK_MINUSMINUS;
            }
            return m_token = '-';
        default:
            if (IsDigit(m_char))
            {
                ReadNumber();
                return m_token;
            }
            if (IsIdStart(m_char))
            {
                ReadIdentifier();
                return m_token;
            }
            // Tab, CR, FF, VT and newline are all handled above, so this rejects only the other
            // control bytes and DEL.
            if (m_char < 0x20 || m_char == 0x7F)
                Error("unexpected character(control)");
            // any other character is a token of its own, which the parser then rejects
            const int c = m_char;
            Next();
            return m_token = c;
        }
    }
}

// Called with m_char already known to start an identifier. m_string keeps the spelling for
// keywords as well as identifiers.
void SQLexer::ReadIdentifier()
{
    m_string.clear();
    while (IsIdStart(m_char) || IsDigit(m_char))
    {
        m_string.push_back(char(m_char));
        Next();
    }
    m_token = Keyword(m_string);
}

// Called with m_char on a digit. A leading "0x" selects hex, and a leading '0' followed by 0-7
// selects octal. Anything else, including "0", "08" and "0.5", is read as decimal.
void SQLexer::ReadNumber()
{
    const int first = m_char;
    Next();
    // "0x" with no hex digits gives 0 without an error. For "0x1F": v becomes 1, then 0x1F = 31.
    // OR-ing with 0x20 lowercases 'A'-'F' before subtracting 'a'.
    if (first == '0' && (m_char == 'x' || m_char == 'X'))
    {
        Next();
        uint64_t v = 0;
        int digits = 0;
        for (; IsHex(m_char); ++digits, Next())
            v = (v << 4) | uint64_t(IsDigit(m_char) ? m_char - '0' : (m_char | 0x20) - 'a' + 10);
        // v has already wrapped when there are more than 16 digits, but the error is thrown before
        // that value is stored.
        if (digits > 16)
            Error("too many digits for an Hex number");
        m_integer = SQInteger(v);
        m_token = TK_INTEGER;
        return;
    }
    // "017" gives 1*8+7 = 15. "019" stops at '9', which is a digit, and is rejected.
    if (first == '0' && m_char >= '0' && m_char <= '7')
    {
        uint64_t v = 0;
        for (; m_char >= '0' && m_char <= '7'; Next())
            v = (v << 3) | uint64_t(m_char - '0');
        if (IsDigit(m_char))
            Error("invalid octal number");
        m_integer = SQInteger(v);
        m_token = TK_INTEGER;
        return;
    }
    // Decimal: digits, dots and exponents are gathered as one token and read as far as they make
    // sense ("1..2" is 1.0), as the stock compiler does.
    std::string text(1, char(first));
    bool isFloat = false;
    // Collects digits, dots and exponents into one token. For "1.5e+3", the 'e' and the sign are
    // pushed inside the exponent branch and the digit after them at the bottom of the loop. "1e"
    // followed by a non-digit throws. "1.t" gives the float 1.0, and "t" then starts an
    // identifier.
    while (m_char == '.' || IsDigit(m_char) || m_char == 'e' || m_char == 'E')
    {
        if (m_char == '.' || m_char == 'e' || m_char == 'E')
            isFloat = true;
        if (m_char == 'e' || m_char == 'E')
        {
            text.push_back(char(m_char));
            Next();
            if (m_char == '+' || m_char == '-')
            {
                text.push_back(char(m_char));
                Next();
            }
            if (!IsDigit(m_char))
                Error("exponent expected");
        }
        text.push_back(char(m_char));
        Next();
    }
    if (isFloat)
    {
        // strtod parses the longest valid prefix and ignores the rest. "1..2" is gathered whole
        // but read as "1." = 1.0.
        m_float = SQFloat(strtod(text.c_str(), nullptr));
        m_token = TK_FLOAT;
        return;
    }
    uint64_t v = 0; // too many digits wrap around, as in the stock compiler
    // With no dot or exponent the text holds only digits. For "12": 0*10+1 = 1, then 1*10+2 = 12.
    for (char digit : text)
        v = v * 10 + uint64_t(digit - '0');
    m_integer = SQInteger(v);
    m_token = TK_INTEGER;
}

// Called with m_char on the opening delimiter, and returns with m_char just past the closing one.
// Verbatim strings allow newlines, keep backslashes as they are, and read a doubled delimiter as a
// single quote character.
void SQLexer::ReadString(int delim, bool verbatim)
{
    m_string.clear();
    Next(); // opening delimiter
    for (;;)
    {
        if (m_char == 0)
            Error("unfinished string");
        if (m_char == '\n')
        {
            if (!verbatim)
                Error("newline in a constant");
            // A newline inside a verbatim string moves the error line but not the column, matching
            // comments.
            ++m_errorLine;
        }
        if (m_char == delim)
        {
            Next();
            if (verbatim && m_char == delim)
            { // "" inside a verbatim string is one quote
                m_string.push_back(char(delim));
                Next();
                continue;
            }
            return;
        }
        if (m_char == '\\' && !verbatim)
        {
            Next();
            switch (m_char)
            {
            case 't':
                m_string.push_back('\t');
                Next();
                break;
            case 'a':
                m_string.push_back('\a');
                Next();
                break;
            case 'b':
                m_string.push_back('\b');
                Next();
                break;
            case 'n':
                m_string.push_back('\n');
                Next();
                break;
            case 'r':
                m_string.push_back('\r');
                Next();
                break;
            case 'v':
                m_string.push_back('\v');
                Next();
                break;
            case 'f':
                m_string.push_back('\f');
                Next();
                break;
            case '0':
                m_string.push_back('\0');
                Next();
                break;
            case '\\':
                m_string.push_back('\\');
                Next();
                break;
            case '"':
                m_string.push_back('"');
                Next();
                break;
            case '\'':
                m_string.push_back('\'');
                Next();
                break;
            case 'x':
            case 'u':
            case 'U':
            {
                int maxDigits = m_char == 'x' ? 2 : (m_char == 'u' ? 4 : 8);
                Next();
                if (!IsHex(m_char))
                    Error("hexadecimal number expected");
                uint32_t v = 0;
                for (int i = 0; i < maxDigits && IsHex(m_char); ++i)
                {
                    v = (v << 4) | uint32_t(IsDigit(m_char) ? m_char - '0' : (m_char | 0x20) - 'a' + 10);
                    Next();
                }
                if (maxDigits == 2 || v < 0x80)
                {
                    m_string.push_back(char(v));
                }
                else if (v < 0x800)
                { // UTF-8 encode wider escapes
                    m_string.push_back(char(0xC0 | (v >> 6)));
                    m_string.push_back(char(0x80 | (v & 0x3F)));
                }
                else if (v < 0x10000)
                {
                    m_string.push_back(char(0xE0 | (v >> 12)));
                    m_string.push_back(char(0x80 | ((v >> 6) & 0x3F)));
                    m_string.push_back(char(0x80 | (v & 0x3F)));
                }
                else
                {
                    // Four-byte form for v of 0x10000 and above. Only the low 3 bits of v>>18 go
                    // into the lead byte.
                    m_string.push_back(char(0xF0 | ((v >> 18) & 0x07)));
                    m_string.push_back(char(0x80 | ((v >> 12) & 0x3F)));
                    m_string.push_back(char(0x80 | ((v >> 6) & 0x3F)));
                    m_string.push_back(char(0x80 | (v & 0x3F)));
                }
                break;
            }
            // Also reached when the input ends right after a backslash, because m_char is then 0.
            default:
                Error("unrecognised escaper char");
            }
            // Every escape case has already advanced past its characters, so this skips the
            // plain-character append below.
            continue;
        }
        m_string.push_back(char(m_char));
        Next();
    }
}

// Gives readable text for a token in error messages. Single-character tokens share one static
// buffer, so that pointer is valid only until the next call. Keyword texts point into the static
// map. TK_EOF is checked first because 0 would otherwise give an empty text.
const char* SQLexer::TokenText(SQInteger token)
{
    static std::string buf;
    if (token == TK_EOF)
        return "end of script";
    if (token < 256)
    {
        buf = std::string(1, char(token));
        return buf.c_str();
    }
    // Linear reverse search of the keyword map, so each keyword token maps back to its spelling.
    for (const auto& kv : Keywords())
        if (kv.second == token)
            return kv.first.c_str();
    switch (token)
    {
    case TK_IDENTIFIER:
        return "identifier";
    case TK_STRING_LITERAL:
        return "string literal";
    case TK_INTEGER:
        return "integer";
    case TK_FLOAT:
        return "float";
    case TK_EQ:
        return "==";
    case TK_NE:
        return "!=";
    case TK_LE:
        return "<=";
    case TK_GE:
        return ">=";
    case TK_AND:
        return "&&";
    case TK_OR:
        return "||";
    case TK_NEWSLOT:
        return "<-";
    case TK_DOUBLE_COLON:
        return "::";
    case TK_VARPARAMS:
        return "...";
    case TK_ATTR_OPEN:
        return "</";
    case TK_ATTR_CLOSE:
        return "/>";
    // Compound operators without their own case, such as TK_PLUSEQ, TK_SHIFTL or TK_3WAYSCMP, are
    // all reported as "operator".
    default:
        return "operator";
    }
}
