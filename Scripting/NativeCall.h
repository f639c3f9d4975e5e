// The one native call of every binding: choose the frame, read the arguments, call, check the
// result against the error flag, hand the first result back. A native whose mask holds only
// simple kinds, called with at most kMaxFastArguments simple values, gets a fast frame: its
// arguments are read straight from the engine's stack into tagged values on this stack (no
// heap, no reference counts). Any other call, or one whose actual arguments include a table, a
// function, a matrix or another engine value, takes the boxed frame with CArgument values. Both
// frames give a native the same checks and error texts. Main thread only.
//
// A binding passes an adapter with:
//   bool ReadFast(size_t index, tNativeValue& value);  // false: not a simple value
//   bool ReadBoxed(CArgumentArray& arguments);          // false after setting the last-error text
//   eNativeResult Push(CNativeState& state);            // the first result of a successful call
#pragma once

#include "Engine/Native.h"
#include "Scripting/NativeFramePool.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"
#include "Scripting/ValueVisitor.h"

namespace Tarnwell3D
{

// What is called and for whom.
struct tNativeCall
{
    // `environment`: the running one, or null (the call then has no resource).
    tNativeCall(const ScriptFunction* function, void* user, CBaseObject* self, CScripting* scripting,
                CScriptEnvironment* environment, size_t argumentCount)
        : m_pFunction(function), m_pUser(user), m_pSelf(self), m_pScripting(scripting),
          m_pResource(environment ? environment->GetResource() : nullptr), m_ArgumentCount(argumentCount)
    {
    }

    const ScriptFunction* m_pFunction;
    void* m_pUser;
    CBaseObject* m_pSelf; // the receiver of a method or accessor, or null
    CScripting* m_pScripting;
    CResource* m_pResource; // the calling script's resource, or null
    size_t m_ArgumentCount; // as the engine passed them, the receiver not counted
};

// Calls the native in `state`; NATIVERESULT_FAILED leaves the error in the last-error text.
template <typename TAdapter>
inline eNativeResult RunNativeFrame(const tNativeCall& call, CNativeState& state, TAdapter& adapter)
{
    bool bResult = call.m_pFunction->Call(&state, static_cast<int>(state.GetArgumentCount()), call.m_pUser);
    GASSERT(bResult != state.HasError()); // a native both succeeds and reports, or neither
    return bResult ? adapter.Push(state) : NATIVERESULT_FAILED;
}

// The boxed frame: out of line, so that the fast one stays small enough to inline.
template <typename TAdapter>
__attribute__((noinline)) eNativeResult CallBoxedNative(const tNativeCall& call, CNativeFramePool& frames,
                                                        TAdapter& adapter)
{
    tNativeFrame* frame = frames.Acquire();
    eNativeResult result = NATIVERESULT_FAILED;
    if (adapter.ReadBoxed(frame->m_Arguments))
    {
        CNativeState state(call.m_pScripting, call.m_pResource, &frame->m_Arguments, call.m_pSelf, &frame->m_Results);
        result = RunNativeFrame(call, state, adapter);
    }
    frames.Release(frame);
    return result;
}

template <typename TAdapter>
inline eNativeResult CallNativeFunction(const tNativeCall& call, CNativeFramePool& frames, TAdapter& adapter)
{
    g_szError[0] = '\0';
    if (call.m_pFunction->TakesFastPath() && call.m_ArgumentCount <= kMaxFastArguments &&
        call.m_pScripting->UsesFastNatives())
    {
        tNativeValue arguments[kMaxFastArguments]; // unset: only the values read are looked at
        size_t read = 0;
        while (read < call.m_ArgumentCount && adapter.ReadFast(read, arguments[read]))
            ++read;
        if (read == call.m_ArgumentCount)
        {
            CNativeState state(call.m_pScripting, call.m_pResource, arguments, read, call.m_pSelf);
            return RunNativeFrame(call, state, adapter);
        }
    }
    return CallBoxedNative(call, frames, adapter);
}

} // namespace Tarnwell3D
