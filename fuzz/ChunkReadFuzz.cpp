// Feeds arbitrary bytes to the document loader behind a valid "HBF" header of each version and
// marker, so the fuzzer spends its time in the chunk reader and the inflater rather than the header.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"

using namespace Tarnwell3D;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size < 1)
        return 0;
    // The first byte picks the version (6, 7, 8) and the marker (plain or compressed).
    const uint8_t Version = 6 + pData[0] % 3;
    const uint8_t Marker = (pData[0] / 3) % 2 == 0 ? 0xFF : 'Z';
    std::vector<uint8_t> File = {'H', 'B', 'F', Marker, Version, 0, 0, 0};
    File.insert(File.end(), pData + 1, pData + Size);

    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(File.data(), File.size()));
    std::unique_ptr<CElementChunk> pDocument(CElementChunk::Load(pStream.Get()));
    if (pDocument != nullptr)
    {
        // Walk what was read, as the configuration reader does.
        for (const CElementChunk* pChild = pDocument->FirstChildElement(); pChild != nullptr;
             pChild = pChild->NextSiblingElement())
            pChild->Attribute("src");
    }
    return 0;
}
