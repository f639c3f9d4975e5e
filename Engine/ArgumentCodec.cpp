#include "Engine/ArgumentCodec.h"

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

} // namespace Tarnwell3D
