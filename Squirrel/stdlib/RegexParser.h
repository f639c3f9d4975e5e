// Turns the text of a standard-library regular expression into a tRegexProgram.
// The syntax: literals, '\' quoting, '.', '^' (at the start of a branch), '$', '|', '(...)', '(?:...)', '[...]' sets
// with ranges and negation, the greedy closures '*', '+', '?', '{n}', '{n,}', '{n,m}', the escapes \t \n \r \f, the
// predefined sets \a \A \w \W \s \S \d \D \x \X \c \C \p \P \l \u, the word boundaries \b \B and the balanced match
// \mOC (from the byte O to the C that balances it). One parser compiles one pattern; it is not shared between threads.
#pragma once

#include "Squirrel/stdlib/RegexProgram.h"

#include <memory>

class CSqRegexParser
{
public:
    // Compiles pattern [pattern, pattern + length) into program. Returns false with a short
    // description in error (a static string; the program is then empty) when the pattern is
    // malformed or exceeds the limits of RegexProgram.h.
    bool Parse(const char* pattern, size_t length, tRegexProgram& program, const char*& error);

private:
    struct tNode;
    using NodePtr = std::unique_ptr<tNode>;

    NodePtr ParseAlternation(size_t depth);
    NodePtr ParseSequence(size_t depth);
    NodePtr ParseRepeat(NodePtr atom);
    NodePtr ParseAtom(size_t depth);
    NodePtr ParseEscape();
    NodePtr ParseSet();
    bool ParseSetMember(tRegexSet& set, int& single);
    bool ParseNumber(uint32_t& value);
    bool Fail(const char* message);
    uint32_t AddSet(const tRegexSet& set);

    int32_t AddNode(eRegexOp op);
    int32_t Emit(const tNode& node);
    int32_t EmitAlternation(const tNode& node, size_t from);

    const char* m_Cursor = nullptr;
    const char* m_End = nullptr;
    const char* m_Error = nullptr;
    tRegexProgram* m_Program = nullptr;
};
