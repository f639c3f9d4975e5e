// Debug hooks of a VM: installing a script or native hook and reporting call ('c'), return ('r')
// and line ('l') events to it. The interpreter only comes here while a hook is set, so code run
// without one pays nothing beyond its dispatch test.
#include "SqVM.h"

void SQVM::SetDebugHook(const SQObject& hook, SQDEBUGHOOK nativeHook)
{
    bool wasHooked = m_nativeHook || m_debugHook._type != OT_NULL;
    m_nativeHook = nativeHook;
    if (nativeHook || hook._type == OT_NULL)
        m_debugHook.Null();
    else
        m_debugHook = hook;
    bool hooked = m_nativeHook || m_debugHook._type != OT_NULL;
    m_ss->m_hookedVMs += SQInteger(hooked) - SQInteger(wasHooked);
    m_ss->UpdateSlowDispatch();
    m_hookDepth = m_calls.size(); // frames already running were entered unobserved
}

void SQVM::DebugEvents(const SQInstruction* ins)
{
    const SQCallInfo& ci = m_calls.back();
    const SQFunctionProto* p = _closure(ci.m_callee)->m_proto;
    SQInteger pc = SQInteger(ins - p->m_code.data());
    // A frame deeper than any seen before was just entered; one that returns is gone after it.
    if (m_calls.size() > m_hookDepth)
        CallDebugHook('c', p, p->GetLine(pc));
    m_hookDepth = m_calls.size();
    SQInteger line = p->StatementLineAt(pc);
    if (line >= 0)
        CallDebugHook('l', p, line);
    if (ins->op == OP_RETURN || ins->op == OP_RETURNNULL)
    {
        CallDebugHook('r', p, p->GetLine(pc));
        m_hookDepth = m_calls.size() - 1;
    }
}

void SQVM::CallDebugHook(SQInteger type, const SQFunctionProto* p, SQInteger line)
{
    // The hook may have been removed by an earlier event of the same instruction.
    if (!m_nativeHook && m_debugHook._type == OT_NULL)
        return;
    m_inHook = true;
    const char* source = p->m_sourceName._type == OT_STRING ? _string(p->m_sourceName)->m_val : nullptr;
    const char* name = p->m_name._type == OT_STRING ? _string(p->m_name)->m_val : nullptr;
    if (m_nativeHook)
    {
        m_nativeHook(this, type, source, line, name);
    }
    else
    {
        // A failing hook must not disturb the error state of the code it watches.
        SQObjectPtr lastError = m_lastError;
        bool errorHandled = m_errorHandled;
        SQObjectPtr hook = m_debugHook;
        SQObjectPtr args[5];
        args[0] = m_root;
        args[1].SetInteger(type);
        if (source)
            args[2] = p->m_sourceName;
        args[3].SetInteger(line);
        if (name)
            args[4] = p->m_name;
        SQObjectPtr result;
        CallWith(hook, args, 5, result, false);
        m_lastError = lastError;
        m_errorHandled = errorHandled;
    }
    m_inHook = false;
}
