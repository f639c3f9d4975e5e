// Server messages of any shape are decoded or reported malformed by the protocol client, never
// read beyond their end. The first byte picks the message id among those the client decodes.
#include <cstddef>
#include <cstdint>

#include "tools/ProtocolClient/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kIds[] = {2, 5, 6, 14, 17, 19, 20, 21, 24, 25, 26, 29, 30, 34, 149};
    if (size == 0)
        return 0;
    const uint32_t id = kIds[data[0] % (sizeof(kIds) / sizeof(kIds[0]))];
    ProtoClient::DescribeMessage(id, ProtoClient::Bytes(data + 1, data + size));
    return 0;
}
