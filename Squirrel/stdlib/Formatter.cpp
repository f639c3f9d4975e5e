// format() and printf(): each directive of a script's format text checked, then rendered.
#include "Squirrel/stdlib/Formatter.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kMaxFieldDigits = 3;
constexpr const char* kFlagChars = "-+ #0";
} // namespace

struct CSqFormatter::tDirective
{
    std::string m_Flags;
    int m_Width = -1;     // -1: not given
    int m_Precision = -1; // -1: not given
    char m_Conversion = 0;
};

// Records the message and returns false, so callers can write return Fail(...).
bool CSqFormatter::Fail(const char* message)
{
    m_Error = message;
    return false;
}

// Clears output and the error first. On false, m_Error holds the message and output holds the text
// rendered before the failing directive.
bool CSqFormatter::Format(const char* format, size_t length, std::string& output)
{
    output.clear();
    m_Error.clear();
    const char* cursor = format;
    const char* end = format + length;
    size_t argument = 0;
    while (cursor != end)
    {
        const char* percent = static_cast<const char*>(std::memchr(cursor, '%', size_t(end - cursor)));
        if (!percent)
        {
            output.append(cursor, end);
            break;
        }
        output.append(cursor, percent);
        cursor = percent + 1;
        // "%%" emits one '%'. A lone '%' at the very end reaches ParseDirective with nothing left
        // and fails as an invalid format.
        if (cursor != end && *cursor == '%')
        {
            output += '%';
            ++cursor;
            continue;
        }
        tDirective directive;
        if (!ParseDirective(cursor, end, directive))
            return false;
        // Each directive uses the next argument in order; Format itself does not reject arguments
        // left unused.
        if (argument >= m_Arguments.GetCount())
            return Fail("not enough parameters for the given format string");
        if (!AppendDirective(directive, argument++, output))
            return false;
    }
    return true;
}

// Reads "[flags][width][.precision]conversion" after a '%'.
bool CSqFormatter::ParseDirective(const char*& cursor, const char* end, tDirective& directive)
{
    // The zero-byte test is needed because strchr also matches the terminator of kFlagChars.
    while (cursor != end && *cursor && std::strchr(kFlagChars, *cursor))
    {
        // Dropping repeats keeps the rebuilt C directive short, for example "%--5d" becomes
        // "%-5d".
        if (directive.m_Flags.find(*cursor) == std::string::npos) // a repeated flag means nothing more
            directive.m_Flags += *cursor;
        ++cursor;
    }
    auto readNumber = [&](int& value, const char* tooLong)
    {
        // The value is 0 even when no digit follows, so "%.s" sets precision 0 and prints an empty
        // string.
        value = 0;
        int digits = 0;
        while (cursor != end && *cursor >= '0' && *cursor <= '9')
        {
            // At most three digits, so width and precision stay at or below 999; "%1000d" fails on
            // the fourth digit.
            if (++digits > kMaxFieldDigits)
                return Fail(tooLong);
            value = value * 10 + (*cursor++ - '0');
        }
        return true;
    };
    if (cursor != end && *cursor >= '0' && *cursor <= '9' && !readNumber(directive.m_Width, "width format too long"))
        return false;
    if (cursor != end && *cursor == '.')
    {
        ++cursor;
        if (!readNumber(directive.m_Precision, "precision format too long"))
            return false;
    }
    // As with the flags, a zero byte must be rejected before strchr, which would otherwise match
    // the terminator.
    if (cursor == end || !*cursor || !std::strchr("diocuxXeEfgGs", *cursor))
        return Fail("invalid format");
    directive.m_Conversion = *cursor++;
    return true;
}

bool CSqFormatter::AppendDirective(const tDirective& directive, size_t argument, std::string& output)
{
    const char conversion = directive.m_Conversion;
    if (conversion == 's')
    {
        const char* text = nullptr;
        size_t length = 0;
        if (!m_Arguments.GetString(argument, text, length))
            return Fail("string expected for the specified format");
        AppendString(directive, text, length, output);
        return true;
    }

    // Every part of the C directive below has been checked, so it cannot read anything but the
    // one value passed.
    std::string spec = "%" + directive.m_Flags;
    if (directive.m_Width >= 0)
        spec += std::to_string(directive.m_Width);
    if (directive.m_Precision >= 0)
        spec += "." + std::to_string(directive.m_Precision);
    int needed = 0;
    char small[64];
    std::string large;
    const bool isFloat = std::strchr("eEfgG", conversion) != nullptr;
    int64_t integer = 0;
    double real = 0;
    if (isFloat)
    {
        if (!m_Arguments.GetFloat(argument, real))
            return Fail("float expected for the specified format");
        spec += conversion;
    }
    else
    {
        if (!m_Arguments.GetInteger(argument, integer))
            return Fail("integer expected for the specified format");
        // Integers always pass as 64 bits, so "%05x" becomes "%05llx". %c takes just the low byte:
        // 321 prints as 'A' (65).
        spec += conversion == 'c' ? "c" : std::string("ll") + conversion;
    }
    auto print = [&](char* buffer, size_t size)
    {
        if (isFloat)
            return std::snprintf(buffer, size, spec.c_str(), real);
        if (conversion == 'c')
            return std::snprintf(buffer, size, spec.c_str(), static_cast<int>(static_cast<unsigned char>(integer)));
        if (conversion == 'd' || conversion == 'i')
            return std::snprintf(buffer, size, spec.c_str(), static_cast<long long>(integer));
        return std::snprintf(buffer, size, spec.c_str(), static_cast<unsigned long long>(integer));
    };
    // snprintf returns the full length it needs, not counting the terminator. A result under 64
    // means it fit.
    needed = print(small, sizeof(small));
    if (needed < 0)
        return Fail("invalid format");
    if (size_t(needed) < sizeof(small))
    {
        output.append(small, size_t(needed)); // %c of 0 writes a real zero byte
        return true;
    }
    // One extra byte for the terminator snprintf writes, as with a width of 999.
    large.resize(size_t(needed) + 1);
    print(&large[0], large.size());
    output.append(large.data(), size_t(needed));
    return true;
}

// Strings may hold zero bytes, so they are padded here rather than by the C library.
void CSqFormatter::AppendString(const tDirective& directive, const char* text, size_t length, std::string& output)
{
    if (directive.m_Precision >= 0 && size_t(directive.m_Precision) < length)
        length = size_t(directive.m_Precision);
    // For example, "%6.3s" of "abcdef" keeps "abc" and adds 3 spaces, on the left unless '-' is
    // among the flags.
    const size_t padding = directive.m_Width > 0 && size_t(directive.m_Width) > length ? directive.m_Width - length : 0;
    const bool leftAlign = directive.m_Flags.find('-') != std::string::npos;
    if (!leftAlign)
        output.append(padding, ' ');
    output.append(text, length);
    if (leftAlign)
        output.append(padding, ' ');
}
