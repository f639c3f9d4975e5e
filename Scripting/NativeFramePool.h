// CNativeFramePool: the argument and result lists of boxed native calls, kept by a binding and
// reused by the calls at the same nesting depth, so that a boxed call allocates only its values.
// Frames are released in the reverse order of acquisition. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "Engine/ArgumentArray.h"

namespace Tarnwell3D
{

struct tNativeFrame
{
    CArgumentArray m_Arguments;
    CReturnValue m_Results;
};

class CNativeFramePool
{
public:
    tNativeFrame* Acquire();
    // Empties the frame for its next use. REQUIRES: the frame acquired last.
    void Release(tNativeFrame* frame);
    // Forgets frames left acquired by a call that never returned (a Lua error unwinding past
    // it); only valid when no native call is running.
    void Reset() { m_Depth = 0; }

private:
    std::vector<std::unique_ptr<tNativeFrame>> m_Frames;
    size_t m_Depth = 0;
};

} // namespace Tarnwell3D
