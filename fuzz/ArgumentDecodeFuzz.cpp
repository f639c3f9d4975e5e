// Feeds untrusted bytes to the argument decoder: the first byte picks the kind, the rest is its
// payload. A value that reads must write back exactly as many bytes as GetSize promises, and so
// must its clone.
#include <cstdint>
#include <cstdio>

#include "Engine/ArgumentArray.h"
#include "Engine/Context.h"
#include "Engine/MemoryStream.h"
#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

// Encodes value; returns the bytes written, or -1 when Write fails.
long Encode(const CArgument& value)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    return value.Write(stream) ? stream->GetLength() : -1;
}

void CheckSizeMatches(const CArgument& value)
{
    size_t size = 0;
    long written = Encode(value);
    if (value.GetSize(size) != (written >= 0) || (written >= 0 && static_cast<size_t>(written) != size))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Context s_Context; // warnings go to the void instead of flooding the terminal
    s_Context.SetConsole(fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t tag = data[0];
    Strong<CArgument> value = Strong<CArgument>::Adopt(
        tag == ARGUMENT_NETOBJECT ? new CArgumentNetObject(nullptr, -1, nullptr) : CArgument::Create(tag));
    if (!value)
        return 0;
    Strong<Stream> input = Strong<Stream>::Adopt(new CMemoryStream(data + 1, size - 1));
    if (!value->Read(input))
        return 0;
    CheckSizeMatches(*value);
    Strong<CArgument> copy = Strong<CArgument>::Adopt(value->Clone());
    if (!copy || Encode(*copy) != Encode(*value))
        __builtin_trap();
    return 0;
}
