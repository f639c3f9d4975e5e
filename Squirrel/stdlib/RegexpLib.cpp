// The regexp class for scripts and the sqstd_rex_* functions for native code, both over CSqRegex.
#include "Squirrel/stdlib/RegexpLib.h"

#include "Squirrel/sqstdstring.h"
#include "Squirrel/stdlib/LibSupport.h"
#include "Squirrel/stdlib/Regex.h"

#include <cstring>
#include <new>

// Exposes compiled expressions to scripts as a tagged `regexp` class and to native code as SQRex
// handles. The constructor compiles the pattern and attaches an SQRex to the instance along with a
// release hook that frees it. search, capture, match and subexpcount all locate that SQRex through
// the type tag, and cloning compiles nothing but copies it. A match that gives up at the step
// limit is raised as a script error, not reported as "no match". The native functions record the
// subject of each successful match so that group offsets can be turned back into pointers.
struct SQRex
{
    CSqRegex m_Regex;
    const char* m_Subject = nullptr; // begin of the text of the last successful match
};

namespace
{
const int kRegexpTypeTag = 0; // only its address matters
const char* const kGaveUpMessage = "regexp gave up: the string is too long for this expression";

SQUserPointer GetRegexpTag()
{
    // Only the constant's address serves as the tag; const is cast away to fit the API's pointer
    // type.
    return const_cast<int*>(&kRegexpTypeTag);
}

SQInteger ReleaseRegexp(SQUserPointer pointer, SQInteger)
{
    // Runs when the instance is collected and frees the SQRex it owns.
    sqstd_rex_free(static_cast<SQRex*>(pointer));
    return 1;
}

bool IsRegexpInstance(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer pointer = nullptr;
    return sq_gettype(v, idx) == OT_INSTANCE &&
           SQ_SUCCEEDED(sq_getinstanceup(v, idx, &pointer, GetRegexpTag(), SQFalse));
}

// The compiled expression of `this`; null when it is no regexp or was never constructed.
SQRex* GetRegexp(HSQUIRRELVM v, SQInteger idx = 1)
{
    SQUserPointer pointer = nullptr;
    // The type check goes through the tag, and the fetch is untagged. An instance that was never
    // constructed holds a null pointer, so the result is null.
    if (!IsRegexpInstance(v, idx) || SQ_FAILED(sq_getinstanceup(v, idx, &pointer, nullptr, SQFalse)))
        return nullptr;
    return static_cast<SQRex*>(pointer);
}

SQInteger RegexpConstructor(HSQUIRRELVM v)
{
    const char* pattern = nullptr;
    size_t length = 0;
    GetStringArgument(v, 2, pattern, length);
    if (!IsRegexpInstance(v, 1))
        return sq_throwerror(v, "regexp constructor called on a foreign object");
    // A second construction is refused, so the existing SQRex is never replaced or leaked.
    if (GetRegexp(v))
        return sq_throwerror(v, "the regexp is already constructed");
    SQRex* rex = new SQRex();
    const char* error = "";
    if (!rex->m_Regex.Compile(pattern, length, error))
    {
        delete rex;
        return sq_throwerror(v, error); // the stock library's words, so scripts can match them
    }
    // The pointer and hook are attached only after a successful compile. A failed construction
    // leaves the instance empty, and every later method then raises "invalid regexp".
    sq_setinstanceup(v, 1, rex);
    sq_setreleasehook(v, 1, ReleaseRegexp);
    return 0;
}

// Pushes {begin = ..., end = ...}.
void PushRange(HSQUIRRELVM v, SQInteger begin, SQInteger end)
{
    sq_newtable(v);
    sq_pushstring(v, "begin", -1);
    sq_pushinteger(v, begin);
    // Pops the key and value into the new table, which stays on top for the caller.
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "end", -1);
    sq_pushinteger(v, end);
    sq_newslot(v, -3, SQFalse);
}

// Runs a search over the string argument from the optional start index; false with the error
// raised into result when an argument is bad, else found tells whether it matched.
bool SearchArgument(HSQUIRRELVM v, SQRex*& rex, bool& found, SQInteger& result)
{
    rex = GetRegexp(v);
    if (!rex)
    {
        result = sq_throwerror(v, "invalid regexp");
        return false;
    }
    const char* text = nullptr;
    size_t length = 0;
    GetStringArgument(v, 2, text, length);
    SQInteger start = 0;
    if (!GetOptionalInteger(v, 3, 0, start))
    {
        result = sq_throwerror(v, "invalid start index");
        return false;
    }
    // start equal to the length is still searched, so a pattern can match the empty tail. For a
    // length of 5, start 5 is searched, while start 6 or -1 gives no match without an error.
    if (start < 0 || size_t(start) > length)
    { // nothing is found outside the string
        found = false;
        return true;
    }
    found = rex->m_Regex.Search(text, text + length, text + start);
    // A search that hit the step budget raises rather than reporting no match.
    if (!rex->m_Regex.HasGivenUp())
        return true;
    result = sq_throwerror(v, kGaveUpMessage);
    return false;
}

SQInteger RegexpSearch(HSQUIRRELVM v)
{
    SQRex* rex = nullptr;
    bool found = false;
    SQInteger result = 0;
    if (!SearchArgument(v, rex, found, result))
        return result;
    size_t begin = 0, end = 0;
    if (!found || !rex->m_Regex.GetSubexp(0, begin, end))
        return 0;
    PushRange(v, SQInteger(begin), SQInteger(end));
    return 1;
}

SQInteger RegexpCapture(HSQUIRRELVM v)
{
    SQRex* rex = nullptr;
    bool found = false;
    SQInteger result = 0;
    if (!SearchArgument(v, rex, found, result))
        return result;
    if (!found)
        return 0;
    // Index 0 is the whole match, the same range search reports, followed by the groups.
    const size_t count = rex->m_Regex.GetSubexpCount();
    sq_newarray(v, 0);
    for (size_t i = 0; i < count; ++i)
    {
        size_t begin = 0, end = 0;
        if (!rex->m_Regex.GetSubexp(i, begin, end) || begin == end)
            begin = end = 0; // a group that took no part in the match or matched nothing
        PushRange(v, SQInteger(begin), SQInteger(end));
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger RegexpMatch(HSQUIRRELVM v)
{
    SQRex* rex = GetRegexp(v);
    if (!rex)
        return sq_throwerror(v, "invalid regexp");
    const char* text = nullptr;
    size_t length = 0;
    GetStringArgument(v, 2, text, length);
    const bool matched = rex->m_Regex.Match(text, text + length);
    if (rex->m_Regex.HasGivenUp())
        return sq_throwerror(v, kGaveUpMessage);
    sq_pushbool(v, matched ? SQTrue : SQFalse);
    return 1;
}

SQInteger RegexpSubexpCount(HSQUIRRELVM v)
{
    SQRex* rex = GetRegexp(v);
    if (!rex)
        return sq_throwerror(v, "invalid regexp");
    sq_pushinteger(v, SQInteger(rex->m_Regex.GetSubexpCount()));
    return 1;
}

// A clone gets its own compiled copy; it must never share (and later outlive) the original's.
SQInteger RegexpCloned(HSQUIRRELVM v)
{
    if (!IsRegexpInstance(v, 1))
        return sq_throwerror(v, "invalid regexp");
    // Cleared first, so on the failure below the clone is left unconstructed rather than holding
    // any pointer.
    sq_setinstanceup(v, 1, nullptr);
    SQRex* original = GetRegexp(v, 2);
    if (!original)
        return sq_throwerror(v, "invalid regexp");
    // A copy constructed from the original, so each instance frees only its own SQRex through its
    // own hook.
    sq_setinstanceup(v, 1, new SQRex(*original));
    sq_setreleasehook(v, 1, ReleaseRegexp);
    return 0;
}

SQInteger RegexpTypeOf(HSQUIRRELVM v)
{
    sq_pushstring(v, "regexp", -1);
    return 1;
}

// A negative count means at least that many arguments, which makes the start index of search and
// capture optional.
const SQRegFunction kRegexpMethods[] = {
    {"constructor", RegexpConstructor, 2, "xs"},
    {"search", RegexpSearch, -2, "xsn"},
    {"match", RegexpMatch, 2, "xs"},
    {"capture", RegexpCapture, -2, "xsn"},
    {"subexpcount", RegexpSubexpCount, 1, "x"},
    {"_typeof", RegexpTypeOf, 1, "x"},
    {"_cloned", RegexpCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

SQRESULT RegisterRegexpClass(HSQUIRRELVM v)
{
    const SQInteger top = sq_gettop(v);
    sq_pushstring(v, "regexp", -1);
    if (SQ_FAILED(sq_newclass(v, SQFalse)))
    {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    sq_settypetag(v, -1, GetRegexpTag());
    // The class is stored in the table under "regexp" only if every method registered. The stack
    // is restored on every path.
    const SQRESULT result = SQ_SUCCEEDED(RegisterFunctions(v, kRegexpMethods)) ? sq_newslot(v, -3, SQFalse) : SQ_ERROR;
    sq_settop(v, top);
    return result;
}

SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error)
{
    // nothrow lets an allocation failure come back as nullptr with the "out of memory" message
    // instead of an exception.
    SQRex* rex = new (std::nothrow) SQRex();
    const char* message = "out of memory";
    // The length comes from strlen, so native patterns end at the first zero byte, unlike script
    // patterns, which pass their length.
    if (rex && rex->m_Regex.Compile(pattern, std::strlen(pattern), message))
        return rex;
    delete rex;
    if (error)
        *error = message;
    return nullptr;
}

void sqstd_rex_free(SQRex* exp)
{
    delete exp;
}

SQBool sqstd_rex_match(SQRex* exp, const SQChar* text)
{
    const bool matched = exp->m_Regex.Match(text, text + std::strlen(text));
    // The subject is left unchanged when the match fails.
    if (matched)
        exp->m_Subject = text;
    return matched ? SQTrue : SQFalse;
}

SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end, const SQChar** out_begin,
                             const SQChar** out_end)
{
    if (!exp->m_Regex.Search(text_begin, text_end, text_begin))
        return SQFalse;
    exp->m_Subject = text_begin;
    size_t begin = 0, end = 0;
    // The result is ignored, because group 0 of a successful search is the whole match.
    exp->m_Regex.GetSubexp(0, begin, end);
    if (out_begin)
        *out_begin = text_begin + begin;
    if (out_end)
        *out_end = text_begin + end;
    return SQTrue;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end)
{
    return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp)
{
    return SQInteger(exp->m_Regex.GetSubexpCount());
}

SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp)
{
    // n must lie in [0, GetSubexpCount()), otherwise the result is SQFalse.
    if (n < 0 || size_t(n) >= exp->m_Regex.GetSubexpCount())
        return SQFalse;
    size_t begin = 0, end = 0;
    // Before any successful match there is no subject, so the group comes back as a null pointer
    // with length 0 and the result is still SQTrue.
    if (exp->m_Subject && exp->m_Regex.GetSubexp(size_t(n), begin, end))
    {
        subexp->begin = exp->m_Subject + begin;
        subexp->len = SQInteger(end - begin);
    }
    else
    {
        subexp->begin = nullptr;
        subexp->len = 0;
    }
    return SQTrue;
}
