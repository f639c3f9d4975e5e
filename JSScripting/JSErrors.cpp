// Script errors in the log: the message with file and line, the resource and the call stack,
// in the same form as the other languages (Scripting/ScriptErrorLog).
#include <js/CharacterEncoding.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Stack.h>
#include <jsapi.h>

#include <string>

#include "JSScripting/JSEnvironment.h"
#include "Scripting/ScriptErrorLog.h"

namespace Tarnwell3D
{

namespace
{

// Describes the thrown value without running script code (a hostile toString could loop).
void LogException(JSContext* cx, const char* resourceName, const JS::ExceptionStack& exception, const char* prefix)
{
    std::string text;
    JS::ErrorReportBuilder builder(cx);
    // NoSideEffects describes the value without running script code. When even that fails, a fixed
    // text is logged instead.
    if (!builder.init(cx, exception, JS::ErrorReportBuilder::NoSideEffects))
    {
        JS_ClearPendingException(cx);
        text = std::string(prefix) + "uncaught exception that cannot be described";
    }
    else
    {
        const JSErrorReport* report = builder.report();
        const char* message = builder.toStringResult().c_str();
        // The place comes before the prefix, as in "main.js:4: Uncaught (in promise) boom".
        if (report && report->filename)
            text = std::string(report->filename) + ":" + std::to_string(report->lineno) + ": ";
        text += prefix;
        text += message ? message : "uncaught exception";
    }
    if (JS::HandleObject stack = exception.stack())
    {
        JS::RootedString trace(cx);
        // A failed or empty stack string adds nothing, and any exception it left is cleared right
        // after.
        if (JS::BuildStackString(cx, nullptr, stack, &trace, 0) && trace)
        {
            if (JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, trace); chars && chars[0])
                text += std::string("\nstack traceback:\n") + chars.get();
        }
        JS_ClearPendingException(cx);
    }
    LogScriptError(resourceName, text);
}

} // namespace

void CJSScripting::RecordBudgetStop()
{
    // Old place and stack text are wiped, so a stop never reports the place of an earlier one.
    m_bStoppedByBudget = true;
    m_BudgetStopPlace.clear();
    m_BudgetStopStack.clear();
    JS::AutoFilename file;
    unsigned line = 0;
    // Without a scripted caller, the place stays empty and the message starts without file and
    // line.
    if (JS::DescribeScriptedCaller(m_cx, &file, &line) && file.get())
        m_BudgetStopPlace = std::string(file.get()) + ":" + std::to_string(line) + ": ";
    JS::RootedObject stack(m_cx);
    JS::RootedString trace(m_cx);
    if (JS::CaptureCurrentStack(m_cx, &stack) && stack && JS::BuildStackString(m_cx, nullptr, stack, &trace, 0) &&
        trace)
    {
        if (JS::UniqueChars chars = JS_EncodeStringToUTF8(m_cx, trace); chars && chars[0])
            m_BudgetStopStack = chars.get();
    }
    JS_ClearPendingException(m_cx); // a failed capture must not turn the stop into a catchable error
}

void CJSScripting::HandleError(CJSScriptEnvironment* environment)
{
    const char* resourceName = environment ? environment->GetName() : "";
    // No pending exception means the script was terminated rather than having thrown.
    if (!JS_IsExceptionPending(m_cx))
    {
        // Nothing was thrown: the interrupt callback stopped the script, or the engine gave up.
        if (m_bStoppedByBudget)
        {
            // For example, "main.js:10: script stopped: it ran longer than 500 ms".
            std::string text = m_BudgetStopPlace + "script stopped: it ran longer than " +
                               std::to_string(GetScripting()->GetBudget().GetTimeout()) + " ms";
            if (!m_BudgetStopStack.empty())
                text += "\nstack traceback:\n" + m_BudgetStopStack;
            LogScriptError(resourceName, text);
        }
        else
            LogScriptError(resourceName, "script stopped by the engine (out of memory?)");
        return;
    }
    JS::ExceptionStack exception(m_cx);
    // Stealing removes the exception from the context, so it is logged once and the context is
    // left clean.
    if (!JS::StealPendingExceptionStack(m_cx, &exception))
    {
        JS_ClearPendingException(m_cx);
        LogScriptError(resourceName, "uncaught exception that cannot be described");
        return;
    }
    LogException(m_cx, resourceName, exception, "");
}

void CJSScripting::ReportValue(const char* resourceName, JS::HandleValue value, const char* prefix)
{
    JS::RootedObject stack(m_cx);
    if (value.isObject())
    {
        JS::RootedObject thrown(m_cx, &value.toObject());
        // Error objects carry the stack captured when they were thrown. Other thrown values give
        // null, and no traceback is logged.
        stack = JS::ExceptionStackOrNull(thrown);
    }
    JS::ExceptionStack exception(m_cx, value, stack);
    LogException(m_cx, resourceName, exception, prefix);
}

} // namespace Tarnwell3D
