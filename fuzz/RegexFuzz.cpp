// Feeds arbitrary bytes to the standard library's regular-expression compiler and matcher: the
// first byte says where the pattern ends and the subject begins. Any input must compile or be
// refused, and search, match and the captures must stay inside the subject.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Squirrel/stdlib/Regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(pData + 1);
    const size_t length = Size - 1;
    const size_t split = length ? pData[0] % (length + 1) : 0;
    CSqRegex regex;
    const char* error = nullptr;
    if (!regex.Compile(text, split, error))
        return 0;
    const char* subject = text + split;
    const char* end = text + length;
    regex.Match(subject, end);
    if (regex.Search(subject, end, subject))
    {
        for (size_t i = 0; i < regex.GetSubexpCount(); ++i)
        {
            size_t begin = 0, stop = 0;
            if (regex.GetSubexp(i, begin, stop) && (begin > stop || stop > size_t(end - subject)))
                std::abort(); // a capture outside the subject
        }
    }
    return 0;
}
