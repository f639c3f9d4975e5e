// Feeds arbitrary text to the document loader's XML path and walks the tree it builds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"

using namespace Tarnwell3D;

namespace
{
void Walk(const CElementChunk* pElement)
{
    size_t Length = 0;
    pElement->GetText(&Length);
    pElement->Attribute("name", &Length);
    for (const CElementChunk* pChild = pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
        Walk(pChild);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(pData, Size));
    std::unique_ptr<CElementChunk> pDocument(CElementChunk::Load(pStream.Get()));
    if (pDocument != nullptr)
        Walk(pDocument.get());
    return 0;
}
