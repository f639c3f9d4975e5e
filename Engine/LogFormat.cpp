// printf for the log: the server's own format is kept, what its conversions insert is escaped.
#include "Engine/LogFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sys/types.h>

#include "Engine/ControlCharacters.h"

namespace Tarnwell3D
{

namespace
{
constexpr size_t kNone = static_cast<size_t>(-1);

// One conversion of the format: its text ("%-8.3ld") and what it reads from the arguments.
struct tConversion
{
    char spec[64];
    size_t length; // of the conversion's text in the format
    int stars;     // '*' widths and precisions, each an int argument before the value
    char size[3];  // the length modifier: "", "h", "hh", "l", "ll", "j", "z", "t", "L" or "q"
    char kind;     // the conversion character
};

// Reads the conversion that starts at format[0] == '%'. False when it is not one this formatter
// knows, or too long to copy.
bool ParseConversion(const char* format, tConversion& conversion)
{
    const char* p = format + 1;
    conversion.stars = 0;
    p += strspn(p, "-+ #0'");
    for (int part = 0; part < 2; ++part) // the width, then the precision after its dot
    {
        if (part == 1)
        {
            if (*p != '.')
                break;
            ++p;
        }
        if (*p == '*')
        {
            ++conversion.stars;
            ++p;
        }
        else
            p += strspn(p, "0123456789");
    }
    const size_t sizeLength = strspn(p, "hljztLq");
    if (sizeLength > 2)
        return false;
    memcpy(conversion.size, p, sizeLength);
    conversion.size[sizeLength] = '\0';
    p += sizeLength;
    conversion.kind = *p;
    if (conversion.kind == '\0' || strchr("diouxXcspnfFeEgGaA%", conversion.kind) == nullptr)
        return false;
    conversion.length = static_cast<size_t>(p + 1 - format);
    if (conversion.length >= sizeof(conversion.spec))
        return false;
    memcpy(conversion.spec, format, conversion.length);
    conversion.spec[conversion.length] = '\0';
    return true;
}

template <typename T> int FormatValue(char* out, size_t size, const tConversion& conversion, const int* stars, T value)
{
    switch (conversion.stars)
    {
    case 0:
        return snprintf(out, size, conversion.spec, value);
    case 1:
        return snprintf(out, size, conversion.spec, stars[0], value);
    default:
        return snprintf(out, size, conversion.spec, stars[0], stars[1], value);
    }
}

bool IsSize(const tConversion& conversion, const char* size)
{
    return strcmp(conversion.size, size) == 0;
}

// Formats one conversion into `out`, reading its arguments.
void FormatConversion(char* out, size_t size, const tConversion& conversion, va_list& args)
{
    int stars[2] = {0, 0};
    for (int i = 0; i < conversion.stars; ++i)
        stars[i] = va_arg(args, int);
    out[0] = '\0';
    const bool wide = IsSize(conversion, "l");
    const bool longLong = IsSize(conversion, "ll") || IsSize(conversion, "q");
    switch (conversion.kind)
    {
    case 'd':
    case 'i':
        if (wide)
            FormatValue(out, size, conversion, stars, va_arg(args, long));
        else if (longLong)
            FormatValue(out, size, conversion, stars, va_arg(args, long long));
        else if (IsSize(conversion, "j"))
            FormatValue(out, size, conversion, stars, va_arg(args, intmax_t));
        else if (IsSize(conversion, "z"))
            FormatValue(out, size, conversion, stars, va_arg(args, ssize_t));
        else if (IsSize(conversion, "t"))
            FormatValue(out, size, conversion, stars, va_arg(args, ptrdiff_t));
        else
            FormatValue(out, size, conversion, stars, va_arg(args, int));
        break;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        if (wide)
            FormatValue(out, size, conversion, stars, va_arg(args, unsigned long));
        else if (longLong)
            FormatValue(out, size, conversion, stars, va_arg(args, unsigned long long));
        else if (IsSize(conversion, "j"))
            FormatValue(out, size, conversion, stars, va_arg(args, uintmax_t));
        else if (IsSize(conversion, "z"))
            FormatValue(out, size, conversion, stars, va_arg(args, size_t));
        else if (IsSize(conversion, "t"))
            FormatValue(out, size, conversion, stars, va_arg(args, ptrdiff_t));
        else
            FormatValue(out, size, conversion, stars, va_arg(args, unsigned));
        break;
    case 'c':
        if (wide)
            FormatValue(out, size, conversion, stars, va_arg(args, wint_t));
        else
            FormatValue(out, size, conversion, stars, va_arg(args, int));
        break;
    case 's':
        if (wide)
            FormatValue(out, size, conversion, stars, va_arg(args, const wchar_t*));
        else
            FormatValue(out, size, conversion, stars, va_arg(args, const char*));
        break;
    case 'p':
        FormatValue(out, size, conversion, stars, va_arg(args, void*));
        break;
    case 'n':
        (void)va_arg(args, void*); // never written: a log call has no business storing counts
        break;
    case '%':
        snprintf(out, size, "%%");
        break;
    default: // the floating-point conversions
        if (IsSize(conversion, "L"))
            FormatValue(out, size, conversion, stars, va_arg(args, long double));
        else
            FormatValue(out, size, conversion, stars, va_arg(args, double));
        break;
    }
}

// Copies `length` bytes of the format's own text; returns the new number of bytes used.
size_t AppendLiteral(char* out, size_t size, size_t used, const char* text, size_t length)
{
    const size_t room = size - 1 - used;
    const size_t copied = length < room ? length : room;
    memcpy(out + used, text, copied);
    out[used + copied] = '\0';
    return used + copied;
}
} // namespace

size_t FormatLogText(char* out, size_t size, const char* format, va_list args)
{
    if (size == 0)
        return 0;
    out[0] = '\0';
    size_t used = 0;
    size_t trailingLineFeed = kNone; // where the representation of a final line feed starts
    va_list rest;
    va_copy(rest, args);
    for (const char* p = format; *p != '\0' && used < size - 1;)
    {
        const char* percent = strchr(p, '%');
        const size_t literal = percent != nullptr ? static_cast<size_t>(percent - p) : strlen(p);
        if (literal > 0)
        {
            const size_t before = used;
            used = AppendLiteral(out, size, used, p, literal);
            trailingLineFeed = used - before == literal && p[literal - 1] == '\n' ? used - 1 : kNone;
            p += literal;
            continue;
        }
        tConversion conversion;
        if (!ParseConversion(p, conversion))
        {
            used = AppendLiteral(out, size, used, p, strlen(p));
            trailingLineFeed = kNone;
            break;
        }
        char value[4096];
        FormatConversion(value, sizeof(value), conversion, rest);
        size_t valueLength = strlen(value);
        const bool endsInLineFeed = valueLength > 0 && value[valueLength - 1] == '\n';
        if (endsInLineFeed)
            --valueLength; // escaped on its own below, so that it can be told apart
        size_t before = used;
        used = AppendEscaped(out, size, used, value, valueLength);
        if (used != before)
            trailingLineFeed = kNone;
        if (endsInLineFeed)
        {
            before = used;
            used = AppendEscaped(out, size, used, "\n", 1);
            trailingLineFeed = used != before ? before : kNone;
        }
        p += conversion.length;
    }
    va_end(rest);
    if (trailingLineFeed != kNone)
    {
        used = trailingLineFeed;
        out[used] = '\0';
    }
    return used;
}

} // namespace Tarnwell3D
