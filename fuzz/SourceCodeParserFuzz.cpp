// Parses untrusted bytes as a constant header: any input must end in a defined table or one logged
// error, never a crash or a hang.
#include <cstdint>

#include "Engine/DefineHandlers.h"
#include "Engine/MemoryStream.h"
#include "fuzz/QuietContext.h"

using namespace Tarnwell3D;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UseQuietContext();
    CDefineHandlers handlers;
    Strong<Stream> source = Strong<Stream>::Adopt(new CMemoryStream(data, size));
    handlers.Process(source, "fuzz.h");
    return 0;
}
