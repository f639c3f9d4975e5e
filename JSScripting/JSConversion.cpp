// JavaScript values to arguments and back. Both directions stop at the argument depth limit, so
// an array that contains itself cannot exhaust the native stack, and an array longer than any
// script could mean to pass is refused before anything is allocated for it.
#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/BigInt.h>
#include <js/CharacterEncoding.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsfriendapi.h>

#include <cstring>
#include <string>

#include "Engine/ArgumentCodec.h"
#include "Engine/ArgumentMap.h"
#include "Engine/ReflectionCalls.h"
#include "JSScripting/JSEnvironment.h"

namespace Tarnwell3D
{

// A million elements: far beyond what a script passes on purpose, small enough that a sparse
// array with a huge length cannot stall the server while it is walked.
constexpr uint32_t kMaxConvertedArrayLength = 1u << 20;

namespace
{

// The whole text of a string, zero bytes included, as UTF-8.
bool StringToText(JSContext* cx, JSString* string, std::string& text)
{
    // A rope string is flattened into one linear buffer first, so its length and characters can be
    // read in one pass; if that fails the caller gets false.
    JSLinearString* linear = JS_EnsureLinearString(cx, string);
    if (!linear)
        return false;
    // The buffer is sized to the exact UTF-8 byte count, so the deflate fills it completely and
    // embedded zero bytes survive. For example, "é" is one UTF-16 unit but two bytes here.
    text.resize(JS::GetDeflatedUTF8StringLength(linear));
    JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(text.data(), text.size()));
    return true;
}

// A string from UTF-8 text; malformed sequences become U+FFFD instead of failing the call.
JSString* TextToString(JSContext* cx, const char* text, size_t length)
{
    // Strict conversion comes first. When it fails, for malformed UTF-8 or otherwise, its pending
    // exception is cleared and the lossy decoder below is tried instead.
    JS::UTF8Chars chars(text, length);
    if (JSString* string = JS_NewStringCopyUTF8N(cx, chars))
        return string;
    JS_ClearPendingException(cx);
    size_t wideLength = 0;
    // The lossy path builds a zero-terminated two-byte copy in the malloc arena.
    // JS_NewUCStringCopyN copies it into the new string, so it is freed right after.
    JS::TwoByteCharsZ wide = JS::LossyUTF8CharsToNewTwoByteCharsZ(cx, chars, &wideLength, js::MallocArena);
    if (!wide)
        return nullptr;
    JSString* string = JS_NewUCStringCopyN(cx, wide.get(), wideLength);
    js_free(wide.get());
    return string;
}

// Calls the CFunction that a native value handed to scripts. Reserved slot 0: the wrapper of the
// CFunction object.
bool MethodCallFunction(JSContext* cx, unsigned argc, JS::Value* vp)
{
    // The callee's reserved slot 0 is filled by CJSValueMaker::Function. Each JS argument is
    // converted, the CFunction is called, and its first return argument becomes the JS return
    // value.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CJSScripting* vm = CJSScripting::FromContext(cx);
    const JS::Value& holder = js::GetFunctionNativeReserved(&args.callee(), 0);
    // The slot holds the wrapper object, and ToObject gives the native behind it. When that native
    // is gone, the result is null and the call fails with the message below.
    CBaseObject* object = holder.isObject() ? CJSScripting::ToObject(&holder.toObject()) : nullptr;
    ReflectedClass* functionClass = vm->GetScripting()->GetFunctionClass();
    // The class check guarantees that the static_cast below only ever sees an object whose
    // reflected class derives from the function class.
    if (!object || !object->GetReflectedClass() || !object->GetReflectedClass()->IsA(functionClass))
    {
        JS_ReportErrorUTF8(cx, "The function no longer exists");
        return false;
    }
    // The strong reference keeps the function alive for the whole call, even if the callee drops
    // every other reference to it.
    Strong<CFunction> function(static_cast<CFunction*>(object));
    CArgumentArray arguments(args.length());
    for (unsigned index = 0; index < args.length(); ++index)
    {
        // Functions among the arguments are bound to the environment that is running now. On
        // failure, the text in g_szError becomes the JS error, unless the engine already has an
        // exception pending.
        CArgument* value = vm->CreateArgument(args[index], vm->GetRunningEnvironment());
        if (!value)
        {
            if (!JS_IsExceptionPending(cx))
                JS_ReportErrorUTF8(cx, "%s", g_szError);
            return false;
        }
        arguments.Append(value);
    }
    CReturnValue result;
    // This is cleared before the call, so an empty buffer afterwards means the callee left no
    // message and the generic text is used.
    g_szError[0] = '\0';
    // After a budget stop nothing is reported. Returning false with no pending exception keeps the
    // stop uncatchable instead of turning it into a script error.
    if (!function->Call(arguments, &result))
    {
        // The script error's own message when the callee logged one.
        if (!vm->IsStoppedByBudget() && !JS_IsExceptionPending(cx))
            JS_ReportErrorUTF8(cx, "%s", g_szError[0] != '\0' ? g_szError : "the called function failed");
        return false;
    }
    // The first return argument is converted at depth 0. An absent one becomes undefined through
    // ToValue's null case.
    if (!vm->ToValue(result.GetReturnArgument(), args.rval()))
    {
        if (!JS_IsExceptionPending(cx))
            JS_ReportErrorUTF8(cx, "%s", g_szError);
        return false;
    }
    return true;
}

} // namespace

CArgument* CJSScripting::CreateArgument(JS::HandleValue value, CJSScriptEnvironment* environment, int depth)
{
    // Symbols have no argument kind, so they arrive as undefined.
    if (value.isUndefined() || value.isSymbol())
        return new CArgument(ARGUMENT_UNDEFINED);
    if (value.isNull())
        return new CArgument(ARGUMENT_NIL);
    // The engine keeps small whole numbers as int32, so 7 arrives as an integer and 7.5 as a
    // double.
    if (value.isInt32())
        return new CArgumentInteger(value.toInt32());
    if (value.isDouble())
        return new CArgumentDouble(value.toDouble()); // NaN and infinities stay doubles
    if (value.isBoolean())
        return new CArgumentBoolean(value.toBoolean());
    // A BigInt becomes the nearest double. 2n**53n + 1n, for example, arrives as 9007199254740992.
    if (value.isBigInt())
        return new CArgumentDouble(JS::BigIntToNumber(value.toBigInt()));
    if (value.isString())
    {
        std::string text;
        // The whole string is converted, zero bytes included. Running out of memory is the only
        // failure reported here.
        if (!StringToText(m_cx, value.toString(), text))
        {
            SetError("Out of memory.");
            return nullptr;
        }
        return new CArgumentString(text.data(), text.size());
    }
    // Any remaining non-object kind becomes undefined.
    if (!value.isObject())
        return new CArgument(ARGUMENT_UNDEFINED);
    // The object is rooted so that garbage collection during the conversion below cannot free it.
    JS::RootedObject object(m_cx, &value.toObject());
    return CreateObjectArgument(object, environment, depth);
}

CArgument* CJSScripting::CreateObjectArgument(JS::HandleObject object, CJSScriptEnvironment* environment, int depth)
{
    // Kinds are tried in this order: function, ArrayBuffer, native wrapper, array. Any other
    // object is passed by reference.
    if (JS_ObjectIsFunction(object))
    {
        // A function is only kept together with the environment it will run in, so without a
        // running one the conversion fails.
        if (!environment)
        {
            SetError("A function cannot be kept outside a running script");
            return nullptr;
        }
        CJSFunction* function = new CJSFunction(environment, object);
        CArgument* argument = new CArgumentFunction(function);
        function->Release();
        return argument;
    }
    if (JS::IsArrayBufferObject(object))
    {
        size_t length = 0;
        bool shared = false;
        uint8_t* data = nullptr;
        // A buffer with no data pointer becomes zero bytes, whatever length it reports.
        JS::GetArrayBufferLengthAndData(object, &length, &shared, &data);
        return new CArgumentBytes(data, data ? length : 0);
    }
    bool isWrapper = false;
    // isWrapper is true even when the native behind the wrapper is gone. Such a value arrives as
    // undefined rather than being converted as a plain object.
    CBaseObject* native = ToObject(object, &isWrapper);
    if (isWrapper)
        return native ? Reflection::ToArgument(native, GetScripting()) : new CArgument(ARGUMENT_UNDEFINED);
    bool isArray = false;
    // The array test can itself fail. That case is reported as an unreadable array.
    if (!JS::IsArrayObject(m_cx, object, &isArray))
    {
        SetError("Cannot read the array");
        return nullptr;
    }
    // A non-array object is not copied: the holder roots the object itself, so EngineValue can
    // hand the same object back to this engine later.
    if (!isArray)
    {
        CArgumentJSValue* holder = new CArgumentJSValue();
        holder->GetRoot().Set(this, object.get());
        return holder;
    }
    // Only arrays recurse, so only they check depth. An array stored as its own element fails here
    // after kMaxArgumentDepth levels instead of exhausting the stack.
    if (depth >= kMaxArgumentDepth)
    {
        SetError("value nested deeper than %d levels (does it contain itself?)", kMaxArgumentDepth);
        return nullptr;
    }
    uint32_t length = 0;
    if (!JS::GetArrayLength(m_cx, object, &length))
    {
        SetError("Cannot read the array");
        return nullptr;
    }
    // The cap is checked before anything is allocated. A length of 1048576 is accepted and 1048577
    // is refused, however few elements are actually present.
    if (length > kMaxConvertedArrayLength)
    {
        SetError("array of %u elements is too long to pass (at most %u)", length, kMaxConvertedArrayLength);
        return nullptr;
    }
    // An early return below drops the partly filled array through the strong reference. Detach
    // hands the single reference to the caller.
    Strong<CArgumentArray> array = Strong<CArgumentArray>::Adopt(new CArgumentArray(length));
    JS::RootedValue element(m_cx);
    for (uint32_t index = 0; index < length; ++index)
    {
        // Reading an element may run a getter. Holes read as undefined and arrive as undefined
        // arguments.
        if (!JS_GetElement(m_cx, object, index, &element))
        {
            SetError("Cannot read element %u of the array", index);
            return nullptr;
        }
        // Elements convert in the same environment, one level deeper.
        CArgument* converted = CreateArgument(element, environment, depth + 1);
        if (!converted)
            return nullptr;
        array->Append(converted);
    }
    return array.Detach();
}

namespace
{

// The JavaScript operations of the shared conversion: one value per kind into `m_Value`.
class CJSValueMaker
{
public:
    // VisitArgument and VisitFirstResult call one method of this maker for each argument. Nested
    // arrays and maps go back through ToValue with the depth raised by one.
    CJSValueMaker(CJSScripting* vm, JS::MutableHandleValue value, int depth)
        : m_pVM(vm), m_cx(vm->GetContext()), m_Value(value), m_Depth(depth)
    {
    }

    bool Nil()
    {
        m_Value.setNull();
        return true;
    }
    bool Undefined()
    {
        m_Value.setUndefined();
        return true;
    }
    bool Boolean(bool value)
    {
        m_Value.setBoolean(value);
        return true;
    }
    // JavaScript numbers are doubles, so an integer beyond 2^53 is rounded on the way in.
    bool Integer(int64_t value) { return Number(static_cast<double>(value)); }
    bool Number(double value)
    {
        m_Value.setNumber(value); // int32 when it fits
        return true;
    }
    bool String(const char* text, size_t length)
    {
        JSString* string = TextToString(m_cx, text, length);
        if (!string)
        {
            // The exception is cleared so the failure reaches the caller through the error text,
            // not through a pending exception.
            JS_ClearPendingException(m_cx);
            SetError("Cannot pass a string of %zu bytes", length);
            return false;
        }
        m_Value.setString(string);
        return true;
    }
    bool Bytes(const std::vector<uint8_t>& bytes)
    {
        // The buffer is rooted at once, because the copy below must not lose it.
        JS::RootedObject buffer(m_cx, JS::NewArrayBuffer(m_cx, bytes.size()));
        if (!buffer)
        {
            JS_ClearPendingException(m_cx);
            SetError("Cannot pass %zu bytes", bytes.size());
            return false;
        }
        if (!bytes.empty())
        {
            // No garbage collection may run between taking the data pointer and the copy, because
            // a collection could move the buffer's contents.
            JS::AutoCheckCannotGC noGC;
            bool shared = false;
            memcpy(JS::GetArrayBufferData(buffer, &shared, noGC), bytes.data(), bytes.size());
        }
        m_Value.setObject(*buffer);
        return true;
    }
    bool Object(CBaseObject* object)
    {
        // A null object becomes undefined, and an object with no reflected class becomes null.
        if (!object)
            return Undefined();
        if (!object->GetReflectedClass())
            return Nil(); // an object of a kind scripts have no class for, as in the other languages
        return ValueObject(object);
    }
    bool ValueObject(CBaseObject* object)
    {
        JSObject* wrapper = object ? m_pVM->GetWrapper(object) : nullptr;
        // Fails with no error text of its own when no wrapper can be made.
        if (!wrapper)
            return false;
        m_Value.setObject(*wrapper);
        return true;
    }
    bool Array(const CArgumentArray& array)
    {
        // Depth is checked before allocating. Arrays and maps both count toward it, so a map
        // inside an array inside a map uses three levels.
        if (!CheckDepth())
            return false;
        JS::RootedObject object(m_cx, JS::NewArrayObject(m_cx, array.GetCount()));
        if (!object)
            return OutOfMemory();
        JS::RootedValue element(m_cx);
        // Conversion stops at the first element that fails, leaving the nested call's error text
        // or the engine's exception.
        for (size_t index = 0; index < array.GetCount(); ++index)
            if (!m_pVM->ToValue(array.GetAt(index), &element, m_Depth + 1) ||
                !JS_SetElement(m_cx, object, static_cast<uint32_t>(index), element))
                return false;
        m_Value.setObject(*object);
        return true;
    }
    bool Map(const CArgumentMap& map)
    {
        if (!CheckDepth())
            return false;
        JS::RootedObject object(m_cx, JS_NewPlainObject(m_cx));
        if (!object)
            return OutOfMemory();
        JS::RootedValue element(m_cx);
        JS::RootedString key(m_cx);
        JS::RootedId id(m_cx);
        for (const auto& entry : map)
        {
            // The value is converted before its key. Keys go through TextToString, so malformed
            // UTF-8 keys get U+FFFD, and a key such as "3" becomes an index id.
            if (!m_pVM->ToValue(entry.second, &element, m_Depth + 1))
                return false;
            key = TextToString(m_cx, entry.first.data(), entry.first.size());
            if (!key || !JS_StringToId(m_cx, key, &id) ||
                !JS_DefinePropertyById(m_cx, object, id, element, JSPROP_ENUMERATE))
            {
                JS_ClearPendingException(m_cx);
                SetError("Cannot set the key '%s'", entry.first.c_str());
                return false;
            }
        }
        m_Value.setObject(*object);
        return true;
    }
    bool Function(CFunction* function)
    {
        // A null function becomes undefined. A function of this same engine whose object still
        // exists is returned as that same object, as above.
        if (!function)
            return Undefined();
        // A JavaScript function of this engine comes back as itself.
        if (auto* own = dynamic_cast<CJSFunction*>(function); own && own->GetEnvironment()->GetVM() == m_pVM)
            if (JSObject* original = own->GetFunctionObject())
            {
                m_Value.setObject(*original);
                return true;
            }
        // Any other function gets a fresh native function whose reserved slot 0 holds the
        // CFunction's wrapper, which MethodCallFunction reads back. Each conversion makes a new
        // object, so one CFunction passed twice gives two functions that are not ===.
        JS::RootedObject holder(m_cx, m_pVM->GetWrapper(function));
        JSFunction* callable =
            holder ? js::NewFunctionWithReserved(m_cx, MethodCallFunction, 0, 0, "function") : nullptr;
        if (!callable)
            return false;
        JSObject* object = JS_GetFunctionObject(callable);
        js::SetFunctionNativeReserved(object, 0, JS::ObjectValue(*holder));
        m_Value.setObject(*object);
        return true;
    }
    bool EngineValue(const CArgument& value)
    {
        // Only ARGUMENT_JSVALUE carries a JS value. A value rooted by a different engine instance
        // becomes undefined, because its object means nothing here.
        if (value.GetType() != ARGUMENT_JSVALUE)
            return Undefined();
        const CJSRoot& root = static_cast<const CArgumentJSValue&>(value).GetRoot();
        if (root.GetVM() != m_pVM)
            return Undefined();
        m_Value.set(root.Get());
        return true;
    }

private:
    bool CheckDepth()
    {
        // Depth 0 is the outermost value, so values nest at most kMaxArgumentDepth levels deep.
        if (m_Depth < kMaxArgumentDepth)
            return true;
        SetError("value nested deeper than %d levels", kMaxArgumentDepth);
        return false;
    }
    bool OutOfMemory()
    {
        JS_ClearPendingException(m_cx);
        SetError("Out of memory.");
        return false;
    }

    CJSScripting* m_pVM;
    JSContext* m_cx;
    // This is the output handle that every kind method writes its one value into.
    JS::MutableHandleValue m_Value;
    // This is the nesting level of the value being written, which CheckDepth compares with
    // kMaxArgumentDepth.
    int m_Depth;
};

} // namespace

bool CJSScripting::ToValue(const CArgument* argument, JS::MutableHandleValue value, int depth)
{
    CJSValueMaker maker(this, value, depth);
    // A missing argument becomes undefined, and every other argument is dispatched by its kind to
    // the maker.
    if (!argument)
        return maker.Undefined();
    return VisitArgument(argument, GetScripting(), maker);
}

bool CJSScripting::SetResult(CNativeState& nativeState, JS::MutableHandleValue value)
{
    CJSValueMaker maker(this, value, 0);
    // Only the first result is written, at depth 0. No result gives undefined, and only
    // NATIVERESULT_FAILED makes this return false.
    eNativeResult result = VisitFirstResult(nativeState, maker);
    if (result == NATIVERESULT_NONE)
        value.setUndefined();
    return result != NATIVERESULT_FAILED;
}

} // namespace Tarnwell3D
