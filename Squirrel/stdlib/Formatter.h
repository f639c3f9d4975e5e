// The printf-like engine behind the string library's format() and printf(). The format text comes
// from scripts, so every directive is checked before use: flags, a width and a precision of at most
// three digits each (no '*'), one conversion of d i c o u x X e E f g G s or %%. A directive that
// needs a missing or mistyped argument fails the whole call; nothing is ever read past the
// arguments given. Used on the thread that owns the arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Supplies the values a format consumes, counted from 0. Each getter returns false when the
// argument has a kind the conversion cannot use; it is only asked for indices below GetCount().
class ISqFormatArguments
{
public:
    virtual ~ISqFormatArguments() = default;
    virtual size_t GetCount() const = 0;
    virtual bool GetInteger(size_t index, int64_t& value) const = 0;
    virtual bool GetFloat(size_t index, double& value) const = 0;
    // text stays valid until the formatter returns; it may hold zero bytes.
    virtual bool GetString(size_t index, const char*& text, size_t& length) const = 0;
};

class CSqFormatter
{
public:
    // arguments must outlive the formatter.
    explicit CSqFormatter(const ISqFormatArguments& arguments) : m_Arguments(arguments) {}

    // Formats [format, format + length) into output (replacing its contents). Returns false and
    // leaves a message in GetError() when the format is invalid or an argument is missing or of
    // the wrong kind; output is then incomplete.
    bool Format(const char* format, size_t length, std::string& output);

    const std::string& GetError() const { return m_Error; }

private:
    struct tDirective;
    bool ParseDirective(const char*& cursor, const char* end, tDirective& directive);
    bool AppendDirective(const tDirective& directive, size_t argument, std::string& output);
    void AppendString(const tDirective& directive, const char* text, size_t length, std::string& output);
    bool Fail(const char* message);

    const ISqFormatArguments& m_Arguments;
    std::string m_Error;
};
