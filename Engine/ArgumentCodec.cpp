// The nesting limit and count range shared by the value encoders and decoders, kept in one place
// so every container read refuses the same hostile input.
#include "Engine/ArgumentCodec.h"

#include "Engine/Arguments.h"

namespace Tarnwell3D
{

namespace
{

thread_local int t_iArgumentDepth = 0;

} // namespace

CArgumentDepthGuard::CArgumentDepthGuard()
{
    ++t_iArgumentDepth;
}

CArgumentDepthGuard::~CArgumentDepthGuard()
{
    --t_iArgumentDepth;
}

bool CArgumentDepthGuard::IsTooDeep() const
{
    return t_iArgumentDepth > kMaxArgumentDepth;
}

CArgument* ReadContainedValue(uint8_t tag, INetObjectResolver* resolver, Stream* stream, bool& created)
{
    const bool object = tag == ARGUMENT_NETOBJECT && resolver != nullptr;
    CArgument* value = object ? new CArgumentNetObject(nullptr, -1, resolver) : CArgument::Create(tag);
    created = value != nullptr;
    if (value == nullptr)
        return nullptr;
    value->SetResolver(resolver);
    if (!value->Read(stream))
    {
        value->Release();
        return nullptr;
    }
    if (object && value->ToObject() == nullptr)
    {
        value->Release();
        return CArgument::Create(ARGUMENT_NIL);
    }
    return value;
}

} // namespace Tarnwell3D
