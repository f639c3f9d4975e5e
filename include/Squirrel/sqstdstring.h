// Public C API of the standard string library: format, printf, strip, lstrip, rstrip, split,
// escape, startswith, endswith and the `regexp` class for scripts, plus the regular-expression
// engine for native code. A compiled SQRex belongs to one thread at a time.
#ifndef SQUIRREL_SQSTDSTRING_H
#define SQUIRREL_SQSTDSTRING_H

#include "Squirrel/squirrel.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct SQRex SQRex;

    typedef struct
    {
        const SQChar* begin;
        SQInteger len;
    } SQRexMatch;

    // Compiles pattern (zero-terminated). Returns NULL and points *error (when error is not NULL) at
    // a static description when the pattern is malformed. Free the result with sqstd_rex_free.
    SQUIRREL_API SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error);
    SQUIRREL_API void sqstd_rex_free(SQRex* exp);

    // Matching is bounded: on inputs that would take more than a few seconds the functions below
    // give up and answer SQFalse.

    // SQTrue when the whole of text (zero-terminated) matches.
    SQUIRREL_API SQBool sqstd_rex_match(SQRex* exp, const SQChar* text);

    // Finds the first match in text (zero-terminated) or in [text_begin, text_end) and sets
    // *out_begin/*out_end (either may be NULL) to it. SQFalse when there is none.
    SQUIRREL_API SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin,
                                         const SQChar** out_end);
    SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                                              const SQChar** out_begin, const SQChar** out_end);

    // The number of subexpressions: the whole match plus each capturing group.
    SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex* exp);

    // Subexpression n of the last successful match or search (0 is the whole match). SQFalse when n
    // is out of range; a group that took no part gives begin NULL and len 0.
    SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp);

    // Formats the string at nformatstringidx with the values above it. On success *output points
    // at the text (in the VM's scratch pad, valid until the next scratch-pad use) and *outlen holds
    // its length; on failure the VM's error says why.
    SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output);

    // Registers the string functions and the regexp class in the table on top of the stack.
    SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
