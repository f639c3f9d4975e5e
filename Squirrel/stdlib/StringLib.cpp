// The string library's functions: format, printf, strip, lstrip, rstrip, split, escape,
// startswith and endswith (the regexp class lives in RegexpLib.cpp).
#include "Squirrel/sqstdstring.h"

#include "Squirrel/stdlib/Formatter.h"
#include "Squirrel/stdlib/LibSupport.h"
#include "Squirrel/stdlib/RegexpLib.h"

#include <cstring>
#include <string>

namespace
{
// The values above the format string on the VM's stack.
class CStackFormatArguments : public ISqFormatArguments
{
public:
    // Holds only the VM and the stack index of argument 0, so every query reads the live stack at
    // the moment the formatter asks.
    CStackFormatArguments(HSQUIRRELVM v, SQInteger first) : m_VM(v), m_First(first) {}

    size_t GetCount() const override
    {
        // Counts from m_First up to the top inclusive. With the format string at 2 and top 4, the
        // first argument is 3 and the count is 2. With nothing after it (top 2, first 3), the
        // count is 0 instead of a wrapped size.
        const SQInteger top = sq_gettop(m_VM);
        return top >= m_First ? size_t(top - m_First + 1) : 0;
    }
    bool GetInteger(size_t index, int64_t& value) const override
    {
        SQInteger integer = 0;
        if (!IsNumber(index) || SQ_FAILED(sq_getinteger(m_VM, At(index), &integer)))
            return false;
        value = integer;
        return true;
    }
    bool GetFloat(size_t index, double& value) const override
    {
        SQFloat real = 0;
        if (!IsNumber(index) || SQ_FAILED(sq_getfloat(m_VM, At(index), &real)))
            return false;
        value = real;
        return true;
    }
    bool GetString(size_t index, const char*& text, size_t& length) const override
    {
        return GetStringArgument(m_VM, At(index), text, length);
    }

private:
    // Argument 0 is the slot directly above the format string.
    SQInteger At(size_t index) const { return m_First + SQInteger(index); }
    bool IsNumber(size_t index) const
    {
        const SQObjectType type = sq_gettype(m_VM, At(index));
        return type == OT_INTEGER || type == OT_FLOAT;
    }

    HSQUIRRELVM m_VM;
    SQInteger m_First;
};

// Formats with the string at formatIndex; false with the error raised into result.
bool FormatFromStack(HSQUIRRELVM v, SQInteger formatIndex, std::string& output, SQInteger& result)
{
    const char* format = nullptr;
    size_t length = 0;
    // On failure the raised error is stored in result, so the native can return it as its own
    // result.
    if (!GetStringArgument(v, formatIndex, format, length))
    {
        result = sq_throwerror(v, "format string expected");
        return false;
    }
    CStackFormatArguments arguments(v, formatIndex + 1);
    CSqFormatter formatter(arguments);
    if (formatter.Format(format, length, output))
        return true;
    result = sq_throwerror(v, formatter.GetError().c_str());
    return false;
}

SQInteger StringFormat(HSQUIRRELVM v)
{
    std::string output;
    SQInteger result = 0;
    // Index 1 is the `this` of the call, so the format string sits at 2 and its arguments start at
    // 3.
    if (!FormatFromStack(v, 2, output, result))
        return result;
    // The explicit length keeps formatted text that contains zero bytes whole.
    sq_pushstring(v, output.data(), SQInteger(output.size()));
    return 1;
}

SQInteger StringPrintf(HSQUIRRELVM v)
{
    std::string output;
    SQInteger result = 0;
    if (!FormatFromStack(v, 2, output, result))
        return result;
    // Text goes out only when the VM has a print function; otherwise it is dropped and the call
    // still succeeds. Through "%s", anything after an embedded zero byte is not printed.
    if (SQPRINTFUNCTION print = sq_getprintfunc(v))
        print(v, "%s", output.c_str());
    // Nothing is pushed, so the script receives null.
    return 0;
}

bool IsSpace(char c)
{
    // Space plus the range from tab to carriage return (tab, line feed, vertical tab, form feed,
    // carriage return), independent of the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Pushes the argument string without leading and/or trailing white space.
SQInteger Strip(HSQUIRRELVM v, bool left, bool right)
{
    const char* text = nullptr;
    size_t length = 0;
    GetStringArgument(v, 2, text, length);
    const char* begin = text;
    const char* end = text + length;
    // The left scan may consume the whole string. The right scan then stops at begin, so "   "
    // gives "" and never crosses the pointers. With both sides stripped, "  a b " gives "a b".
    while (left && begin != end && IsSpace(*begin))
        ++begin;
    while (right && end != begin && IsSpace(end[-1]))
        --end;
    sq_pushstring(v, begin, SQInteger(end - begin));
    return 1;
}

SQInteger StringStrip(HSQUIRRELVM v)
{
    return Strip(v, true, true);
}
SQInteger StringLeftStrip(HSQUIRRELVM v)
{
    return Strip(v, true, false);
}
SQInteger StringRightStrip(HSQUIRRELVM v)
{
    return Strip(v, false, true);
}

SQInteger StringSplit(HSQUIRRELVM v)
{
    const char* text = nullptr;
    const char* separators = nullptr;
    size_t length = 0;
    size_t separatorCount = 0;
    GetStringArgument(v, 2, text, length);
    GetStringArgument(v, 3, separators, separatorCount);
    // Without this check, memchr would never match and the whole text would come back as a single
    // piece.
    if (separatorCount == 0)
        return sq_throwerror(v, "empty separators string");
    SQBool skipEmpty = SQFalse;
    // The optional third script argument drops empty pieces; without it they are kept.
    if (sq_gettop(v) >= 4)
        sq_getbool(v, 4, &skipEmpty);
    sq_newarray(v, 0);
    const char* end = text + length;
    const char* start = text;
    // The loop visits every character and then the end position once more, so the last piece goes
    // through the same branch. For "a,,b" with "," the result is ["a","","b"], or ["a","b"] when
    // skipEmpty is true. "a," gives ["a"] either way.
    for (const char* at = text;; ++at)
    {
        const bool atEnd = at == end;
        if (!atEnd && !std::memchr(separators, *at, separatorCount))
            continue;
        // the text after the last separator counts only when there is some, as in the stock library
        if (at != start || (!skipEmpty && !atEnd))
        {
            sq_pushstring(v, start, SQInteger(at - start));
            // -2 is the array under the pushed piece. Appending pops the piece, so the array stays
            // on top to be returned.
            sq_arrayappend(v, -2);
        }
        if (atEnd)
            break;
        // Each separator is a single character, so adjacent separators produce an empty piece
        // between them.
        start = at + 1;
    }
    return 1;
}

// The escape sequence for c when it has a named one, else null. Control characters have none:
// they are written as "\x" and two hex digits.
const char* GetNamedEscape(char c)
{
    switch (c)
    {
    case '\\':
        return "\\\\";
    case '"':
        return "\\\"";
    case '\'':
        return "\\'";
    default:
        return nullptr;
    }
}

SQInteger StringEscape(HSQUIRRELVM v)
{
    const char* text = nullptr;
    size_t length = 0;
    GetStringArgument(v, 2, text, length);
    std::string output;
    // Escapes only lengthen the text, so the input length is a lower bound.
    output.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        // Reading the byte as unsigned makes bytes of 128 and above compare above 127. It also
        // keeps both nibbles in 0..15 for kHex.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (const char* named = GetNamedEscape(char(c)))
            output += named;
        else if (c < 32 || c >= 127)
        {
            static const char kHex[] = "0123456789abcdef";
            output += "\\x";
            output += kHex[c >> 4];
            output += kHex[c & 15];
        }
        else
            output += char(c);
    }
    sq_pushstring(v, output.data(), SQInteger(output.size()));
    return 1;
}

// Pushes whether the argument string begins (atStart) or ends with the second one.
SQInteger CompareAffix(HSQUIRRELVM v, bool atStart)
{
    const char* text = nullptr;
    const char* affix = nullptr;
    size_t length = 0;
    size_t affixLength = 0;
    GetStringArgument(v, 2, text, length);
    GetStringArgument(v, 3, affix, affixLength);
    // Checking affixLength <= length first keeps text + length - affixLength inside the text. For
    // endswith("hello", "lo"), the comparison starts at text + 3. An empty affix always matches.
    const bool found =
        affixLength <= length && std::memcmp(atStart ? text : text + length - affixLength, affix, affixLength) == 0;
    sq_pushbool(v, found ? SQTrue : SQFalse);
    return 1;
}

SQInteger StringStartsWith(HSQUIRRELVM v)
{
    return CompareAffix(v, true);
}
SQInteger StringEndsWith(HSQUIRRELVM v)
{
    return CompareAffix(v, false);
}

// A negative count means at least that many parameters, and the leading '.' in each mask is the
// `this` slot. So split takes two strings and an optional bool, and format and printf take any
// values after the string.
const SQRegFunction kStringGlobals[] = {
    {"format", StringFormat, -2, ".s"},     {"printf", StringPrintf, -2, ".s"},
    {"strip", StringStrip, 2, ".s"},        {"lstrip", StringLeftStrip, 2, ".s"},
    {"rstrip", StringRightStrip, 2, ".s"},  {"split", StringSplit, -3, ".ssb"},
    {"escape", StringEscape, 2, ".s"},      {"startswith", StringStartsWith, 3, ".ss"},
    {"endswith", StringEndsWith, 3, ".ss"}, {nullptr, nullptr, 0, nullptr},
};
} // namespace

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output)
{
    std::string text;
    SQInteger result = 0;
    if (nformatstringidx < 0)
        nformatstringidx += sq_gettop(v) + 1; // the arguments are counted upwards from it
    if (!FormatFromStack(v, nformatstringidx, text, result))
        return SQ_ERROR;
    // The scratchpad belongs to the VM and is reused by later scratchpad requests. Callers must
    // copy *output before the next one.
    SQChar* pad = sq_getscratchpad(v, SQInteger(text.size() + 1));
    if (!pad)
        return sq_throwerror(v, "out of memory");
    std::memcpy(pad, text.data(), text.size());
    // One extra byte holds a terminator so C callers can use the text as a string; *outlen leaves
    // it out.
    pad[text.size()] = '\0';
    *outlen = SQInteger(text.size());
    *output = pad;
    return SQ_OK;
}

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v)
{
    // Registration stops before the regexp class when the functions fail.
    if (SQ_FAILED(RegisterFunctions(v, kStringGlobals)))
        return SQ_ERROR;
    return RegisterRegexpClass(v);
}
