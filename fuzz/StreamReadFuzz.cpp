// Reads untrusted bytes the ways the engine does: the first byte picks a sequence of binary-reader
// primitives (length-prefixed strings, compact integers, numbers) run until the stream fails; then
// the same bytes go through the text reader line by line and character by character, with a
// buffer size taken from the second byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/BinaryReader.h"
#include "Engine/MemoryStream.h"
#include "Engine/TextReader.h"

using namespace Tarnwell3D;

namespace
{

bool ReadOne(CBinaryReader& reader, int kind)
{
    switch (kind % 5)
    {
    case 0:
    {
        size_t length = 0;
        char* text = reader.ReadString(&length);
        GFree(text);
        return text != nullptr;
    }
    case 1:
    {
        int value;
        return reader.Read7BitEncodedInt(&value);
    }
    case 2:
    {
        size_t length;
        return reader.ReadLength(&length);
    }
    case 3:
    {
        double values[2];
        return reader.ReadDouble(values, 2);
    }
    default:
    {
        CVector3D vector;
        return reader.ReadVector3D(&vector);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Strong<CMemoryStream> stream = Strong<CMemoryStream>::Adopt(new CMemoryStream(data + 2, size - 2));
    CBinaryReader reader(stream);
    for (int step = 0; ReadOne(reader, data[0] + step); ++step)
    {
    }

    stream->Rewind();
    CTextReader lines(stream);
    std::vector<char> buffer(data[1] + 1u);
    size_t length;
    while (lines.ReadLine(buffer.data(), buffer.size(), &length))
    {
        if (length >= buffer.size() || buffer[length] != '\0')
            __builtin_trap();
    }

    stream->Rewind();
    CTextReader characters(stream);
    char32_t character;
    while (characters.ReadCharacter(character))
    {
    }
    return 0;
}
