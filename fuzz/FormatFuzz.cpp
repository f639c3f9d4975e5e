// Feeds arbitrary format strings to the standard library's format engine with a fixed set of
// arguments of every kind; the engine must never read past them or overrun its output.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Squirrel/stdlib/Formatter.h"

namespace
{
// Three arguments: an integer, a float and a string; asking for a kind an index lacks fails.
class CFixedArguments : public ISqFormatArguments
{
public:
    size_t GetCount() const override { return 3; }
    bool GetInteger(size_t index, int64_t& value) const override
    {
        value = INT64_MIN;
        return index == 0;
    }
    bool GetFloat(size_t index, double& value) const override
    {
        value = -1.7976931348623157e308;
        return index == 1;
    }
    bool GetString(size_t index, const char*& text, size_t& length) const override
    {
        text = "text\0with zero";
        length = 14;
        return index == 2;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    CFixedArguments arguments;
    CSqFormatter formatter(arguments);
    std::string output;
    formatter.Format(reinterpret_cast<const char*>(pData), Size, output);
    return 0;
}
