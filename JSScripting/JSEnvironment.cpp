// A resource's realm and global, running its files, and JavaScript functions called from native
// code.
#include "JSScripting/JSEnvironment.h"

#include <js/CompilationAndEvaluation.h>
#include <jsfriendapi.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <js/SourceText.h>

#include <string>

#include "Engine/TextReader.h"
#include "JSScripting/JSConsole.h"

namespace Tarnwell3D
{

CJSScriptEnvironment::CJSScriptEnvironment(CJSScripting* vm, const char* name) : CScriptEnvironment(name), m_pVM(vm)
{
    // The environment is registered immediately, so the engine can detach it even if Create later
    // fails.
    m_pVM->AddEnvironment(this);
}

CJSScriptEnvironment::~CJSScriptEnvironment()
{
    // m_pVM is null after Detach, and then there is no engine left to unregister from.
    if (m_pVM)
        m_pVM->RemoveEnvironment(this);
}

bool CJSScriptEnvironment::Create(JSObject* templateGlobal)
{
    JSContext* cx = m_pVM->GetContext();
    JS::RealmOptions options;
    // With a template, the new realm shares the template global's compartment, so objects passed
    // between the two realms need no cross-compartment wrappers.
    if (templateGlobal)
        options.creationOptions().setExistingCompartment(templateGlobal);
    // The new-global hook is held back until the globals are defined at the end, so a debugger
    // never sees a half-built global.
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kJSGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options));
    if (!global)
    {
        Context::LogError("JavaScript: cannot create the global object of '%s'", GetName());
        JS_ClearPendingException(cx);
        return false;
    }
    // The engine root keeps the global alive after the local root goes out of scope.
    m_Global.Set(m_pVM, global);
    // Entering the realm makes the standard classes and the properties below belong to this
    // global.
    JSAutoRealm realm(cx, global);
    // The realm now leads back to this environment until Destroy clears the link.
    JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global), this);
    if (!DefineGlobals(global))
    {
        Context::LogError("JavaScript: cannot define the globals of '%s'", GetName());
        // HandleError logs the pending exception and removes it from the context.
        m_pVM->HandleError(this);
        return false;
    }
    JS_FireOnNewGlobalObject(cx, global);
    return true;
}

bool CJSScriptEnvironment::DefineGlobals(JS::HandleObject global)
{
    JSContext* cx = m_pVM->GetContext();
    // "global" names the global object itself. It is read-only and permanent, so scripts cannot
    // replace it.
    if (!JS_DefineProperty(cx, global, "global", global, JSPROP_READONLY | JSPROP_PERMANENT) ||
        !JS::InitRealmStandardClasses(cx) || !JS_InitReflectParse(cx, global) || !DefineConsole(cx, global))
        return false;
    for (const CDefineHandlers::tDefine& define : m_pVM->GetScripting()->GetDefineHandlers().GetDefines())
    {
        JS::RootedValue value(cx);
        // Unsigned constants become numbers, so 0xFFFFFFFF reads as 4294967295 rather than -1.
        // Signed ones become int32.
        if (define.m_bUnsigned)
            value.setNumber(static_cast<uint32_t>(define.m_Value));
        else
            value.setInt32(static_cast<int32_t>(define.m_Value));
        if (!JS_DefineProperty(cx, global, define.m_Name.c_str(), value,
                               JSPROP_READONLY | JSPROP_PERMANENT | JSPROP_ENUMERATE))
            return false;
    }
    return m_pVM->DefineNamespace(m_pVM->GetScripting()->GetGlobal(), global);
}

void CJSScriptEnvironment::Destroy()
{
    // Repeated calls return here, so Release runs only once.
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    if (JSObject* global = m_Global.GetObject())
        JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global), nullptr); // its pending jobs are dropped
    m_Global.Clear(); // the realm and what it alone held become garbage
    // It stays registered with its engine until deleted, so an engine that goes first detaches it.
    Release(); // the creator's reference; running code and functions may hold more
}

void CJSScriptEnvironment::Detach()
{
    // Forgets the global's root and the engine. IsAlive is false from then on, and the destructor
    // skips unregistering.
    m_Global.Detach();
    m_pVM = nullptr;
}

bool CJSScriptEnvironment::DoFile(Stream* source, const char* name)
{
    // A dead environment or a missing stream fails without a log line.
    if (!IsAlive() || !source)
        return false;
    CTextReader reader(source); // honours a byte-order mark, gives UTF-8
    size_t length = 0;
    const char* text = reader.LoadText(length);
    if (!text)
    {
        Context::LogError("JavaScript: cannot read '%s' of resource '%s'", name ? name : "?", GetName());
        return false;
    }
    return Evaluate(text, length, name ? name : "?");
}

bool CJSScriptEnvironment::Evaluate(const char* text, size_t length, const char* name)
{
    if (!IsAlive())
        return false;
    JSContext* cx = m_pVM->GetContext();
    // The lambda's false return reports the failure to Run, and the script's completion value is
    // discarded.
    return m_pVM->Run(this,
                      [&]
                      {
                          JS::SourceText<mozilla::Utf8Unit> source;
                          // Borrowed text is not copied. It stays valid because the caller's
                          // reader owns it until the evaluation returns.
                          if (!source.init(cx, text, length, JS::SourceOwnership::Borrowed))
                              return false;
                          JS::CompileOptions options(cx);
                          // Errors count lines from 1 at the top of the file.
                          options.setFileAndLine(name, 1);
                          JS::RootedValue result(cx);
                          return JS::Evaluate(cx, options, source, &result);
                      });
}

CJSFunction::CJSFunction(CJSScriptEnvironment* environment, JSObject* function)
    : CFunction(environment->GetVM()->GetScripting()), m_pEnvironment(environment)
{
    // The function is rooted through the engine, so garbage collection keeps it while native code
    // holds this object.
    m_Function.Set(environment->GetVM(), function);
}

std::string CJSFunction::GetLocation() const
{
    // When the environment is gone, cx stays null and the engine is never touched.
    JSContext* cx = m_pEnvironment->IsAlive() ? m_pEnvironment->GetVM()->GetContext() : nullptr;
    const JS::Value value = m_Function.Get();
    if (cx == nullptr || !value.isObject())
        return std::string();
    JS::RootedObject object(cx, &value.toObject());
    // The function's realm is entered before its script is read.
    JSAutoRealm realm(cx, object);
    JS::RootedFunction function(cx, JS_GetObjectFunction(object));
    JSScript* script = function ? JS_GetFunctionScript(cx, function) : nullptr; // null for natives
    if (script == nullptr)
    {
        JS_ClearPendingException(cx); // a function that could not be compiled lazily: no location
        return std::string();
    }
    const char* pszFile = JS_GetScriptFilename(script);
    return std::string(pszFile ? pszFile : "?") + ":" + std::to_string(JS_GetScriptBaseLineNumber(cx, script));
}

bool CJSFunction::Call(const CArguments& arguments, CReturnValue* result)
{
    // m_Function is empty once the root has been cleared, for example after the engine detached.
    if (!m_pEnvironment->IsAlive() || m_Function.IsEmpty())
    {
        Context::LogWarn("A JavaScript function of resource '%s' was called after the resource stopped; nothing ran",
                         m_pEnvironment->GetName());
        return false;
    }
    CJSScripting* vm = m_pEnvironment->GetVM();
    JSContext* cx = vm->GetContext();
    return vm->Run(m_pEnvironment,
                   [&]
                   {
                       JS::RootedValueVector values(cx);
                       // Reserving every slot up front lets infallibleAppend below skip its
                       // allocation check.
                       if (!values.reserve(arguments.GetCount()))
                           return false;
                       JS::RootedValue value(cx);
                       for (const CArgument* argument : arguments)
                       {
                           // A conversion failure is raised as a JS error, so Run handles it like
                           // any thrown exception.
                           if (!vm->ToValue(argument, &value))
                           {
                               JS_ReportErrorUTF8(cx, "an argument cannot be converted: %s", g_szError);
                               return false;
                           }
                           values.infallibleAppend(value);
                       }
                       JS::RootedValue function(cx, m_Function.Get());
                       JS::RootedValue returned(cx);
                       // The function is called with undefined as this.
                       if (!JS::Call(cx, JS::UndefinedHandleValue, function, values, &returned))
                           return false;
                       if (result)
                       {
                           // A function returned by the handler belongs to the handler's environment.
                           CArgument* converted = vm->CreateArgument(returned, m_pEnvironment);
                           // The result is only converted when the caller asked for it.
                           if (!converted)
                           {
                               JS_ReportErrorUTF8(cx, "the result cannot be converted: %s", g_szError);
                               return false;
                           }
                           result->Append(converted);
                       }
                       return true;
                   });
}

} // namespace Tarnwell3D
