// The native side of every script call: ScriptFunction (one callable: name, parameter mask and
// native callback) and CNativeState (the frame of one call: arguments, `this`, results, error).
// A native function is written once against CNativeState and every language binding calls it.
// Main thread only; a CNativeState lives on the caller's stack for one call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "Engine/ArgumentArray.h"
#include "Engine/NativeValue.h"
#include "Engine/TarnwellInterfaces.h"

namespace Tarnwell3D
{

class CResource;
class CNativeState;
class CScripting;
class ReflectedClass;
class Stream;

// Returns true with its result (if any) appended to the state's results, or the result of
// CNativeState::Error. `user` is the pointer given when the function was registered.
typedef bool (*NativeFunction)(CNativeState* state, int argumentCount, void* user);

// Holds a native callback or a module's (ModuleFunction, which sees the frame as INativeState).
class ScriptFunction
{
public:
    ScriptFunction() = default;
    ScriptFunction(const char* name, const char* mask, NativeFunction callback);
    ScriptFunction(const char* name, const char* mask, ModuleFunction callback);
    // No callback: the entry cannot be called.
    ScriptFunction(const char* name, const char* mask, std::nullptr_t)
        : ScriptFunction(name, mask, static_cast<NativeFunction>(nullptr))
    {
    }

    const char* GetName() const { return m_Name.c_str(); }
    const char* GetMask() const { return m_Mask.c_str(); }
    NativeFunction GetCallback() const { return m_pCallback; }
    ModuleFunction GetModuleCallback() const { return m_pModuleCallback; }
    bool CanCall() const { return m_pCallback != nullptr || m_pModuleCallback != nullptr; }
    // The required arguments: the symbols before the first '|' or '*', not counting 't'.
    int CalcArgumentCount() const;
    // A native (not a module's) function whose mask holds only simple kinds (b, i, f, s, x, z,
    // v, t and '|'): a binding may call it through a fast frame (CNativeState's by-value form).
    bool TakesFastPath() const { return m_bFastPath; }
    // Runs the callback; without one, sets the last-error text "Cannot call <name>" and fails.
    bool Call(CNativeState* state, int argumentCount, void* user) const
    {
        return m_pCallback ? m_pCallback(state, argumentCount, user) : CallOther(state, argumentCount, user);
    }

private:
    // A module's callback, or the error of an entry without one.
    bool CallOther(CNativeState* state, int argumentCount, void* user) const;

    std::string m_Name;
    std::string m_Mask;
    NativeFunction m_pCallback = nullptr;
    ModuleFunction m_pModuleCallback = nullptr;
    bool m_bFastPath = false;
};

class CNativeState
{
public:
    // The arguments and the resource are borrowed for the call; `thisObject` is held weakly.
    // `results`, when given, is an empty list the caller keeps and reuses (a binding's frame);
    // otherwise the state has its own.
    CNativeState(tScriptingRoot scripting, CResource* resource, const CArgumentArray* arguments,
                 CBaseObject* thisObject = nullptr, CReturnValue* results = nullptr);
    // The fast frame: `count` arguments held by value (borrowed for the call). Every check reads
    // them directly; GetArgument boxes them all on first use. The first result is kept by value
    // when it is simple (GetFastResult), otherwise in the results list as usual.
    CNativeState(tScriptingRoot scripting, CResource* resource, const tNativeValue* arguments, size_t count,
                 CBaseObject* thisObject)
        : m_Scripting(scripting), m_pResource(resource), m_pFastArguments(arguments), m_FastCount(count), m_bFast(true),
          m_This(thisObject), m_pResults(nullptr)
    {
    }
    ~CNativeState()
    {
        if (m_bHasFastResult && m_FastResult.m_Type == ARGUMENT_OBJECT)
            m_FastResult.m_pObject->Release();
    }
    CNativeState(const CNativeState&) = delete;
    CNativeState& operator=(const CNativeState&) = delete;

    CScripting* GetScripting() const { return m_Scripting.m_pScripting; }
    // The resource whose script made the call, or null (native callers, the console).
    CResource* GetResource() const { return m_pResource; }
    size_t GetArgumentCount() const { return m_bFast ? m_FastCount : m_pArguments ? m_pArguments->GetCount() : 0; }
    // Borrowed; null past the end.
    CArgument* GetArgument(size_t index) const;
    // Missing, null or undefined.
    bool IsNull(size_t index) const;

    // Each reads the argument at a zero-based index. A missing argument or one of the wrong
    // kind reports "Expected <type> for argument <position>" and gives false or null.
    bool CheckBoolean(size_t index, bool& value);
    template <typename T> bool CheckNumber(size_t index, T& value);
    // The text (zero bytes allowed; *length bounds it), valid while the arguments live.
    const char* CheckString(size_t index, size_t* length = nullptr);
    // A string or byte buffer.
    const uint8_t* CheckBytes(size_t index, size_t& length);
    // A vector, or an array of exactly two (three) numbers.
    bool CheckVector2D(size_t index, CVector2D& value);
    bool CheckVector3D(size_t index, CVector3D& value);
    bool CheckMatrix4x4(size_t index, CMatrix4x4& value);
    // An object whose class is `reflectedClass` or derives from it; with `allowNull`, null and
    // undefined give a null object. The type word is the class's name.
    bool CheckClass(ReflectedClass* reflectedClass, size_t index, bool allowNull, CBaseObject** object);
    // Any object or element ("Instance"); borrowed.
    CBaseObject* CheckReferenceable(size_t index);
    // A function ("Function"); borrowed.
    CFunction* CheckFunction(size_t index);
    // The stream inside an instance of the stream class ("Stream"); borrowed. A stream the script
    // has closed reports "Stream closed".
    Stream* CheckStream(size_t index);
    // Reports the standard argument error for a type word and a zero-based index; returns false.
    bool TypeError(const char* type, size_t index);

    // The receiver of a method or property call. Reports "'this' is null", or "<class> expected
    // for 'this'" when a class is given and the receiver is not one.
    bool GetThis(ReflectedClass* reflectedClass, CBaseObject** object);
    // The receiver as the native type behind the class; "<class> expected for 'this'" when it is
    // another kind of object.
    template <typename T> bool GetThisAs(ReflectedClass* reflectedClass, T** object)
    {
        CBaseObject* receiver = nullptr;
        if (!GetThis(reflectedClass, &receiver))
            return false;
        *object = dynamic_cast<T*>(receiver);
        return *object != nullptr || ThisTypeError(reflectedClass);
    }

    void ReturnNull();
    void ReturnUndefined();
    void ReturnBoolean(bool value) { ReturnSimple(value); }
    void ReturnNumber(int8_t value) { ReturnNumber(static_cast<int32_t>(value)); }
    void ReturnNumber(uint8_t value) { ReturnNumber(static_cast<int32_t>(value)); }
    void ReturnNumber(int16_t value) { ReturnNumber(static_cast<int32_t>(value)); }
    void ReturnNumber(uint16_t value) { ReturnNumber(static_cast<int32_t>(value)); }
    void ReturnNumber(int32_t value) { ReturnSimple(value); }
    void ReturnNumber(uint32_t value) { ReturnNumber(static_cast<int32_t>(value)); }
    void ReturnNumber(int64_t value) { ReturnSimple(value); }
    void ReturnNumber(uint64_t value) { ReturnNumber(static_cast<int64_t>(value)); }
    void ReturnNumber(float value) { ReturnSimple(value); }
    void ReturnNumber(double value) { ReturnSimple(value); }
    void ReturnString(const char* text);
    void ReturnString(const char* text, size_t length);
    void ReturnBytes(const uint8_t* data, size_t length);
    void ReturnVector2D(const CVector2D& value) { ReturnSimple(value); }
    void ReturnVector3D(const CVector3D& value) { ReturnSimple(value); }
    void ReturnMatrix4x4(const CMatrix4x4& value);
    // The object's own CreateArgument(); null for a null object.
    void ReturnObject(CBaseObject* object);
    // A new instance of the stream class over the stream (which it references); null for a null
    // stream.
    void ReturnStream(Stream* stream);
    // Appends a clone (undefined when the value cannot be cloned).
    void Return(const CArgument* value);
    // Takes over the caller's reference.
    void ReturnAndOwn(CArgument* value);

    // Formats into 4096 bytes, stores the text as the last-error text, marks the frame failed and
    // returns false, so a native function can `return State->Error(...)`.
    bool Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool HasError() const { return m_bHasError; }

    CBaseObject* GetThisObject() const { return m_This.Get(); }
    CReturnValue& GetResults();
    // The fast frame's first result when it was simple, else null (look in GetResults()).
    const tNativeValue* GetFastResult() const { return m_bHasFastResult ? &m_FastResult : nullptr; }
    // The first value of the results list, or null; unlike GetResults() it makes no list.
    const CArgument* GetFirstListedResult() const { return m_pResults ? m_pResults->GetReturnArgument() : nullptr; }

private:
    bool ThisTypeError(ReflectedClass* reflectedClass);
    // The argument when it is a number, else null after the standard argument error.
    const CArgument* CheckNumberArgument(size_t index, const char* type);
    // The object or element at `index`, or null (missing, another kind, a null object).
    CBaseObject* GetObjectArgument(size_t index) const;
    // The fast frame's argument at `index`, or null past the end.
    const tNativeValue* GetFastArgument(size_t index) const
    {
        return index < m_FastCount ? &m_pFastArguments[index] : nullptr;
    }
    // In a fast frame: whether a result comes too late to reach the script (only the first
    // does), and whether a simple result can be kept by value, which then takes its place.
    bool HasFirstResult() const { return m_bHasFastResult || (m_pResults && m_pResults->GetCount() > 0); }
    bool KeepsFastResult() const { return m_bFast && !HasFirstResult(); }
    tNativeValue& SetFastResult()
    {
        m_bHasFastResult = true;
        return m_FastResult;
    }
    bool DropsResult() const { return m_bFast && HasFirstResult(); }
    // Keeps a boolean, number or vector by value when it is a fast frame's first result, else
    // boxes it (or drops it, when it comes too late). Inline: it is the common result of every
    // fast call, and the boxed forms stay out of line.
    template <typename T> void ReturnSimple(const T& value)
    {
        if (KeepsFastResult())
            SetFastResult().Set(value);
        else
            ReturnBoxed(value);
    }
    template <typename T> void ReturnBoxed(const T& value);

    tScriptingRoot m_Scripting;
    CResource* m_pResource;
    const CArgumentArray* m_pArguments = nullptr;
    const tNativeValue* m_pFastArguments = nullptr;
    size_t m_FastCount = 0;
    bool m_bFast = false; // the flags side by side: a frame sets them in one store
    bool m_bHasFastResult = false;
    bool m_bHasError = false;
    mutable std::optional<CArgumentArray> m_BoxedArguments; // a fast frame's arguments once boxed
    CScopedWeak m_This;
    std::optional<CReturnValue> m_OwnResults;
    CReturnValue* m_pResults;  // null until the first result that is not kept by value
    tNativeValue m_FastResult; // a string points into m_FastText; an object holds a reference
    char m_FastText[96];
};

template <typename T> bool CNativeState::CheckNumber(size_t index, T& value)
{
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "numbers only");
    constexpr bool kFloating = std::is_floating_point_v<T>;
    constexpr bool kNarrow = sizeof(T) <= 4;
    // Read at the nearest width the value classes convert to, then narrow as a cast does.
    using Read =
        std::conditional_t<kFloating, std::conditional_t<std::is_same_v<T, float>, float, double>,
                           std::conditional_t<std::is_signed_v<T>, std::conditional_t<kNarrow, int32_t, int64_t>,
                                              std::conditional_t<kNarrow, uint32_t, uint64_t>>>;
    if (m_bFast)
    {
        const tNativeValue* fast = GetFastArgument(index);
        if (!fast || !fast->IsNumber())
            return TypeError(kFloating ? "number" : "integer", index);
        value = static_cast<T>(fast->ToNumber<Read>());
        return true;
    }
    const CArgument* argument = CheckNumberArgument(index, kFloating ? "number" : "integer");
    Read number;
    if (!argument || !argument->ToNumber(number))
        return false;
    value = static_cast<T>(number);
    return true;
}

} // namespace Tarnwell3D
