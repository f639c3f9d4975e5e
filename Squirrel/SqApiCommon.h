// Helpers shared by the C API translation units: stack index checks and error guards.
// Internal to the library.
#pragma once

#include "SqVM.h"

// True when `idx` names a slot of the running frame (1..top, or -1..-top).
inline bool ValidIndex(SQVM* v, SQInteger idx)
{
    SQInteger top = v->m_top - v->m_stackBase;
    return idx != 0 && (idx > 0 ? idx <= top : -idx <= top);
}

SQRESULT ApiError(SQVM* v, const char* msg);

// Runs `f` turning VM errors into SQ_ERROR (the message stays in the VM's last error).
template <class F> SQRESULT Guard(SQVM* v, F f)
{
    try
    {
        return f();
    }
    catch (const SQVMError&)
    {
        (void)v;
        return SQ_ERROR;
    }
}

#define SQ_CHECK_INDEX(v, idx)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!ValidIndex(v, idx))                                                                                       \
            return ApiError(v, "invalid stack index");                                                                 \
    } while (0)

#define SQ_CHECK_TOP(v, n)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if ((v)->m_top - (v)->m_stackBase < (n))                                                                       \
            return ApiError(v, "not enough values on the stack");                                                      \
    } while (0)
