// console.* and collectGarbage for scripts. Each uses only its first argument(s), as the
// documented forms do, and returns undefined.
#include "JSScripting/JSConsole.h"

#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <string>

#include "JSScripting/JSScripting.h"
#include "Scripting/ScriptErrorLog.h"

namespace Tarnwell3D
{

namespace
{

// The value as UTF-8 text, as String(value) gives it; false with an exception pending.
bool ToText(JSContext* cx, JS::HandleValue value, std::string& text)
{
    JS::RootedString string(cx, JS::ToString(cx, value));
    if (!string)
        return false;
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, string);
    if (!chars)
        return false;
    text = chars.get();
    return true;
}

template <eLogType TLevel> bool ConsolePrint(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string text;
    if (!ToText(cx, args.get(0), text))
        return false;
    LogScriptOutput(TLevel, text);
    args.rval().setUndefined();
    return true;
}

bool ConsoleAssert(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (JS::ToBoolean(args.get(0)))
        return true;
    std::string text;
    if (!ToText(cx, args.get(1), text))
        return false;
    LogScriptOutput(LOGTYPE_ERROR, text);
    return true;
}

bool CollectGarbage(JSContext* cx, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS_GC(cx); // finalised wrappers are released when the outermost script call returns
    args.rval().setUndefined();
    return true;
}

} // namespace

bool DefineConsole(JSContext* cx, JS::HandleObject global)
{
    JS::RootedObject console(cx, JS_NewPlainObject(cx));
    return console && JS_DefineFunction(cx, console, "log", ConsolePrint<LOGTYPE_INFO>, 1, JSPROP_ENUMERATE) &&
           JS_DefineFunction(cx, console, "info", ConsolePrint<LOGTYPE_INFO>, 1, JSPROP_ENUMERATE) &&
           JS_DefineFunction(cx, console, "warn", ConsolePrint<LOGTYPE_WARN>, 1, JSPROP_ENUMERATE) &&
           JS_DefineFunction(cx, console, "error", ConsolePrint<LOGTYPE_ERROR>, 1, JSPROP_ENUMERATE) &&
           JS_DefineFunction(cx, console, "assert", ConsoleAssert, 2, JSPROP_ENUMERATE) &&
           JS_DefineProperty(cx, global, "console", console, 0) &&
           JS_DefineFunction(cx, global, "collectGarbage", CollectGarbage, 0, 0);
}

} // namespace Tarnwell3D
