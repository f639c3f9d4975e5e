// The reusable frames of boxed native calls.
#include "Scripting/NativeFramePool.h"

#include "Engine/Diagnostics.h"

namespace Tarnwell3D
{

tNativeFrame* CNativeFramePool::Acquire()
{
    // A frame is added only when every pooled frame is in use. A deeper nested call adds one, and
    // shallower calls reuse the existing ones.
    if (m_Depth == m_Frames.size())
        m_Frames.push_back(std::make_unique<tNativeFrame>());
    return m_Frames[m_Depth++].get();
}

void CNativeFramePool::Release(tNativeFrame* frame)
{
    frame->m_Arguments.Clear();
    frame->m_Results.Clear();
    // Only the most recently acquired frame may be released; on a mismatch the depth stays
    // unchanged.
    if (GASSERT(m_Depth > 0 && m_Frames[m_Depth - 1].get() == frame))
        --m_Depth;
}

} // namespace Tarnwell3D
