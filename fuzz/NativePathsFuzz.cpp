// Drives random argument lists (kinds, counts, nesting) through natives of every mask shape in
// Lua, JavaScript and Squirrel, once with the fast native frames and once with every call boxed,
// and aborts when the two runs record anything different: results, result counts, error texts.
// The input bytes choose the calls; a script per language is generated from them, so every input
// is valid script and the fuzzer spends its time on the values, not on syntax errors.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/ReflectionCalls.h"
#include "JSScripting/JSEnvironment.h"
#include "LuaScripting/LuaScripting.h"
#include "SquirrelScripting/SqScripting.h"
#include "fuzz/PerInputLeakChecks.h"
#include "fuzz/QuietContext.h"

using namespace Tarnwell3D;

namespace
{

// The masks the server's registrations use, simple and complex.
const char* const kFunctionMasks[] = {
    "",      "i",   "b",   "f",   "s",       "x",    "v", "z",  "ii", "is|b",
    "iii|i", "fff", "s|i", "x|b", "xv|fiii", "|sss", ".", "i*", "c",
};
// Every method mask starts with 't', which Probe answers by fetching the receiver through GetThis
// without using an argument index, so the symbols after it read arguments from index 0; each mask
// is registered on the Probe class once per result kind.
const char* const kMethodMasks[] = {"t", "ti", "ts|b", "tx|b", "tv", "t."};

// What a probe hands back: the description of what it read, the first argument again in its own
// kind (through the typed Return functions), nothing, or two results (only the first counts).
enum eProbeResult
{
    // Returns the text Probe built: both argument counts, each value read by the mask and, with
    // m_bBoxes, each argument's kind in brackets.
    PROBE_DESCRIBE,
    // Hands the first argument back through EchoFirst, with a missing first argument returned as
    // null.
    PROBE_ECHO,
    // Returns no value at all; Probe's switch reaches its default case.
    PROBE_NOTHING,
    // Returns null and then the description; Lua's show counts every result it gets, so how many
    // results arrive is compared between the runs too.
    PROBE_TWO,
    // Not a result but the count of the kinds above; the engines' constructor registers one native
    // per kind and mask, four in all.
    PROBE_RESULT_KINDS,
};

// The user pointer of each registered Probe native; m_Probes in tFuzzEngines owns them and deletes
// them in its destructor.
struct tProbe
{
    // The same mask string the native was registered with, walked symbol by symbol in Probe.
    std::string m_Mask;
    eProbeResult m_Result;
    bool m_bBoxes; // also asks for the boxed arguments
    // Always the Probe class here; GetThis checks the receiver against it for 't', and CheckClass
    // checks 'x' arguments against it.
    ReflectedClass* m_pClass;
};

// Uses nine significant digits, which tells any two floats apart, so a value that differs in its
// last bits between the runs shows in the text; for example 0.75 gives "0.75" and 1e30 gives
// "1e+30".
std::string DescribeNumber(double number)
{
    char text[64];
    snprintf(text, sizeof(text), "%.9g", number);
    return text;
}

// Reads the argument at `index` as the mask symbol says; false after the native error.
bool ReadSymbol(CNativeState* state, char symbol, size_t index, const tProbe& probe, std::string& out)
{
    switch (symbol)
    {
    case 'b':
    {
        bool value = false;
        if (!state->CheckBoolean(index, value))
            return false;
        out += value ? " true" : " false";
        return true;
    }
    case 'i':
    {
        int32_t value = 0;
        int64_t wide = 0;
        // Both the 32-bit and the 64-bit read must succeed, and both are written as "narrow/wide",
        // so a difference in either conversion between the runs shows.
        if (!state->CheckNumber(index, value) || !state->CheckNumber(index, wide))
            return false;
        out += " " + std::to_string(value) + "/" + std::to_string(wide);
        return true;
    }
    case 'f':
    {
        float value = 0;
        double wide = 0;
        if (!state->CheckNumber(index, value) || !state->CheckNumber(index, wide))
            return false;
        out += " " + DescribeNumber(value) + "/" + DescribeNumber(wide);
        return true;
    }
    case 's':
    {
        size_t length = 0;
        // The string is read twice, once as text with its length and once as bytes, and the byte
        // length follows the closing quote: "s7" gives " 's7'2".
        const char* text = state->CheckString(index, &length);
        size_t bytesLength = 0;
        if (!text || !state->CheckBytes(index, bytesLength))
            return false;
        out += " '" + std::string(text, length) + "'" + std::to_string(bytesLength);
        return true;
    }
    case 'x':
    {
        CBaseObject* object = nullptr;
        // When the Probe class is set, the argument must first pass CheckClass for it;
        // CheckReferenceable must then find an object as well, and only the class name is written.
        if (probe.m_pClass && !state->CheckClass(probe.m_pClass, index, true, &object))
            return false;
        CBaseObject* any = state->CheckReferenceable(index);
        if (!any)
            return false;
        out += std::string(" object:") + (any->GetReflectedClass() ? any->GetReflectedClass()->GetName() : "?");
        return true;
    }
    case 'z':
    {
        CVector2D value;
        if (!state->CheckVector2D(index, value))
            return false;
        out += " (" + DescribeNumber(value.x) + "," + DescribeNumber(value.y) + ")";
        return true;
    }
    case 'v':
    {
        CVector3D value;
        if (!state->CheckVector3D(index, value))
            return false;
        out += " (" + DescribeNumber(value.x) + "," + DescribeNumber(value.y) + "," + DescribeNumber(value.z) + ")";
        return true;
    }
    case 'c':
        // The comma expression appends " function" only after CheckFunction found one, and it
        // still yields true for the && chain.
        return state->CheckFunction(index) != nullptr && (out += " function", true);
    // Also takes any symbol not listed above; it never fails, and it records the argument's kind
    // name, or "missing" when there is no argument at that index.
    default: // '.': any value
    {
        CArgument* argument = state->GetArgument(index);
        out += std::string(" ") + (argument ? GetArgumentTypeName(argument->GetType()) : "missing");
        return true;
    }
    }
}

// Integer kinds come back through int64_t and float kinds through double, so each family returns
// its widest form.
template <typename T> void ReturnNumberAs(CNativeState* state, const CArgument* number)
{
    T value{};
    number->ToNumber(value);
    state->ReturnNumber(value);
}

// Echoes the first argument through the typed Return functions, so results of every simple kind
// (and the boxed ones behind them) reach the scripts.
void EchoFirst(CNativeState* state)
{
    CArgument* first = state->GetArgument(0);
    // A missing first argument is treated as nil and ends in ReturnNull.
    switch (first ? first->GetType() : static_cast<uint8_t>(ARGUMENT_NIL))
    {
    case ARGUMENT_BOOLEAN:
        state->ReturnBoolean(first->ToBoolean());
        break;
    case ARGUMENT_INTEGER:
    case ARGUMENT_LONGINTEGER:
        ReturnNumberAs<int64_t>(state, first);
        break;
    case ARGUMENT_FLOAT:
    case ARGUMENT_DOUBLE:
        ReturnNumberAs<double>(state, first);
        break;
    case ARGUMENT_STRING:
    {
        size_t length = 0;
        const char* text = first->ToString(&length);
        state->ReturnString(text, length);
        break;
    }
    case ARGUMENT_OBJECT:
    case ARGUMENT_NETOBJECT:
        state->ReturnObject(first->ToObject());
        break;
    case ARGUMENT_VECTOR2D:
    {
        CVector2D value;
        first->ToVector2D(value);
        state->ReturnVector2D(value);
        break;
    }
    case ARGUMENT_VECTOR3D:
    {
        CVector3D value;
        first->ToVector3D(value);
        state->ReturnVector3D(value);
        break;
    }
    case ARGUMENT_NIL:
        state->ReturnNull();
        break;
    // Any other kind is handed back as the boxed argument itself.
    default:
        state->Return(first);
        break;
    }
}

// The one native behind every p and m registration; its user pointer is the tProbe. Its reads are
// recorded in order, and a false return after a failed Check leaves the native error that the
// scripts catch and record.
bool Probe(CNativeState* state, int argumentCount, void* user)
{
    const tProbe& probe = *static_cast<const tProbe*>(user);
    // Both the count the frame was called with and the count the state reports are written, for
    // example "2/2:", so any mismatch between the two paths shows.
    std::string out = std::to_string(argumentCount) + "/" + std::to_string(state->GetArgumentCount()) + ":";
    bool optional = false;
    size_t index = 0;
    for (char symbol : probe.m_Mask)
    {
        // After '*' the rest of the arguments are neither read nor described, except through the
        // boxed list below.
        if (symbol == '*')
            break;
        if (symbol == '|')
        {
            optional = true;
            continue;
        }
        if (symbol == 't')
        {
            CBaseObject* self = nullptr;
            if (!state->GetThis(probe.m_pClass, &self))
                return false;
            continue;
        }
        // After '|', an argument that is null is written as " -" instead of read; index advances
        // for every symbol except 't'.
        if (optional && state->IsNull(index))
            out += " -";
        else if (!ReadSymbol(state, symbol, index, probe, out))
            return false;
        ++index;
    }
    // Asks for every argument in boxed form, so the fast path is made to box its arguments too.
    if (probe.m_bBoxes)
        for (size_t i = 0; i < state->GetArgumentCount(); ++i)
            out += std::string(" [") + GetArgumentTypeName(state->GetArgument(i)->GetType()) + "]";
    switch (probe.m_Result)
    {
    case PROBE_DESCRIBE:
        state->ReturnString(out.c_str());
        break;
    case PROBE_ECHO:
        EchoFirst(state);
        break;
    case PROBE_TWO:
        state->ReturnNull();
        state->ReturnString(out.c_str());
        break;
    default:
        break;
    }
    return true;
}

// Makes a bare object tagged with the class passed as the user pointer; Release comes only after
// ReturnObject, so the object is returned while this function still holds its reference.
bool ConstructProbe(CNativeState* state, int, void* user)
{
    CBaseObject* object = new CBaseObject();
    object->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(object);
    object->Release();
    return true;
}

// The property "value" of a probe object: a number kept per object address is not needed, one
// shared value is enough to see the setter's checks and the getter's result.
bool GetProbeValue(CNativeState* state, int, void* user)
{
    // The user pointer is the engines' m_ProbeValue, one integer for all Probe objects; GetThis is
    // given no class, so any receiver passes.
    CBaseObject* self = nullptr;
    if (!state->GetThis(nullptr, &self))
        return false;
    state->ReturnNumber(*static_cast<int32_t*>(user));
    return true;
}

bool SetProbeValue(CNativeState* state, int, void* user)
{
    CBaseObject* self = nullptr;
    // CheckNumber writes straight into the shared integer; Run sets it back to 0 before each run,
    // so both runs start from the same value.
    return state->GetThis(nullptr, &self) && state->CheckNumber(0, *static_cast<int32_t*>(user));
}

// Treats T as a run of floats and reads at most three of them: two for a 2D vector, three for a 3D
// vector, and at most three for the matrix, whose mask takes none. A null argument leaves its
// component at zero.
template <typename T> bool ConstructValue(CNativeState* state, int, void* user)
{
    T value{};
    float* components = reinterpret_cast<float*>(&value);
    for (size_t index = 0; index < sizeof(T) / sizeof(float) && index < 3; ++index)
        if (!state->IsNull(index) && !state->CheckNumber(index, components[index]))
            return false;
    CBaseObject* object = new CValueObject<T>(value);
    object->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(object);
    object->Release();
    return true;
}

// dynamic_cast refuses any receiver that is not a CValueObject<T> with an error; only components 0
// and 1 are registered, matching the x and y that the scripts' describe functions print.
template <typename T, size_t TComponent> bool GetComponent(CNativeState* state, int, void* user)
{
    CBaseObject* self = nullptr;
    if (!state->GetThis(static_cast<ReflectedClass*>(user), &self))
        return false;
    auto* holder = dynamic_cast<CValueObject<T>*>(self);
    if (!holder)
        return state->Error("not a value");
    state->ReturnNumber(reinterpret_cast<const float*>(&holder->m_Value)[TComponent]);
    return true;
}

// The only way out of the scripts: each string and a newline go onto m_Record, which is what Run
// returns and the two runs compare.
bool Record(CNativeState* state, int, void* user)
{
    size_t length = 0;
    const char* text = state->CheckString(0, &length);
    if (!text)
        return false;
    static_cast<std::string*>(user)->append(text, length).append("\n");
    return true;
}

// The engines, one of each for the process, with the probes published.
struct tFuzzEngines
{
    // Classes and natives are registered before the VMs are added and DefineAllClasses runs. With
    // 19 function masks, 4 result kinds and 2 box settings there are 152 functions, p0 to p151; 6
    // method masks give 24 methods, m0 to m23.
    tFuzzEngines()
    {
        UseQuietContext();
        ReflectedNamespace* global = m_Scripting.GetGlobal();
        ReflectedClass* vector3 = global->NewClass("Vec3");
        vector3->RegisterConstructor("|fff", ConstructValue<CVector3D>, vector3);
        vector3->AddProperty(vector3, "x", ARGUMENT_FLOAT, GetComponent<CVector3D, 0>);
        vector3->AddProperty(vector3, "y", ARGUMENT_FLOAT, GetComponent<CVector3D, 1>);
        ReflectedClass* vector2 = global->NewClass("Vec2");
        vector2->RegisterConstructor("|ff", ConstructValue<CVector2D>, vector2);
        vector2->AddProperty(vector2, "x", ARGUMENT_FLOAT, GetComponent<CVector2D, 0>);
        vector2->AddProperty(vector2, "y", ARGUMENT_FLOAT, GetComponent<CVector2D, 1>);
        ReflectedClass* matrix = global->NewClass("Matrix4x4");
        matrix->RegisterConstructor("", ConstructValue<CMatrix4x4>, matrix);
        ReflectedClass* probeClass = global->NewClass("Probe");
        probeClass->RegisterConstructor("", ConstructProbe, probeClass);
        // The property's user pointer is m_ProbeValue, which both GetProbeValue and SetProbeValue
        // use.
        probeClass->AddProperty(&m_ProbeValue, "value", ARGUMENT_INTEGER, GetProbeValue, SetProbeValue);
        for (const char* mask : kFunctionMasks)
            for (int result = 0; result < PROBE_RESULT_KINDS; ++result)
                for (bool boxes : {false, true})
                {
                    m_Probes.push_back(new tProbe{mask, static_cast<eProbeResult>(result), boxes, probeClass});
                    // The name comes from the running counter, so WriteScript can reach function n
                    // as "p" followed by n, using m_Functions as the modulus.
                    global->RegisterFunction(("p" + std::to_string(m_Functions++)).c_str(), mask, Probe,
                                             m_Probes.back());
                }
        for (const char* mask : kMethodMasks)
            for (int result = 0; result < PROBE_RESULT_KINDS; ++result)
            {
                m_Probes.push_back(new tProbe{mask, static_cast<eProbeResult>(result), false, probeClass});
                probeClass->RegisterFunction(("m" + std::to_string(m_Methods++)).c_str(), mask, Probe, m_Probes.back());
            }
        global->RegisterFunction("record", "s", Record, &m_Record);
        m_Scripting.GetBudget().SetTimeout(2000);
        m_Scripting.AddVM(CLuaScripting::GetId(), new CLuaScripting(&m_Scripting));
        m_Scripting.AddVM(CJSScripting::GetId(), new CJSScripting(&m_Scripting));
        m_Scripting.AddVM(CSqScripting::GetId(), new CSqScripting(&m_Scripting));
        m_Scripting.DefineAllClasses();
        // Starts the JavaScript engine now, so that its own exit handler is registered before ours.
        CScriptingVM* javaScript = m_Scripting.GetVM("SpiderMonkey");
        if (CScriptEnvironment* first = javaScript ? javaScript->CreateEnvironment(nullptr, "start") : nullptr)
            first->Destroy();
    }
    ~tFuzzEngines()
    {
        // Frees the probes in the destructor body, which runs before any member, m_Scripting
        // included, is destroyed.
        for (tProbe* probe : m_Probes)
            delete probe;
    }

    // Declared first, so it is built before the other members and destroyed after all of them.
    CScripting m_Scripting{nullptr};
    std::vector<tProbe*> m_Probes; // user pointers of the registered natives
    // Read by LLVMFuzzerTestOneInput and passed to WriteScript as the modulus for the names; after
    // the constructor it is 152, and m_Methods is 24.
    int m_Functions = 0;
    int m_Methods = 0;
    int32_t m_ProbeValue = 0;
    std::string m_Record;
};

enum eLanguage
{
    LANGUAGE_LUA,
    LANGUAGE_JAVASCRIPT,
    LANGUAGE_SQUIRREL,
};

// Script text from the input bytes; past the end every byte reads as 0.
class CScriptWriter
{
public:
    CScriptWriter(const uint8_t* data, size_t size, eLanguage language)
        : m_pData(data), m_Size(size), m_Language(language)
    {
    }

    bool AtEnd() const { return m_Position >= m_Size; }
    // Does not advance past the end, so once the input runs out Arguments writes no arguments and
    // Value writes "-128".
    uint8_t Next() { return m_Position < m_Size ? m_pData[m_Position++] : 0; }

    std::string Value(int depth)
    {
        uint8_t kind = Next();
        // Case 17 falls to the default, "1e30".
        switch (kind % 18)
        {
        case 0:
            // Spans -128 to 127.
            return std::to_string(static_cast<int>(Next()) - 128);
        case 1:
        {
            static const char* const kEdges[] = {"2147483647", "2147483646", "-2147483648", "4294967296",
                                                 "-1",         "0",          "65536",       "-9007199254740993"};
            return kEdges[Next() % 8];
        }
        case 2:
            // Spans 0.5 to 64.25 in quarter steps; for example 3 gives 1.25.
            return DescribeNumber(Next() / 4.0 + 0.5);
        case 3:
            return Quote("s" + std::to_string(Next()));
        case 4:
            return Quote(std::string(Next() % 2 ? 100 : 700, 'a')); // past the inline and arena sizes
        case 5:
            return Next() % 2 ? "true" : "false";
        case 6:
            // Case 7 differs from case 6 only in JavaScript, where it gives undefined.
            return m_Language == LANGUAGE_JAVASCRIPT ? "null" : (m_Language == LANGUAGE_LUA ? "nil" : "null");
        case 7:
            return m_Language == LANGUAGE_JAVASCRIPT ? "undefined" : (m_Language == LANGUAGE_LUA ? "nil" : "null");
        case 8:
        case 9:
            // Below depth 3 this nests a container, kind 9 keyed; deeper down it writes the number
            // 1 so that nesting stops.
            return depth < 3 ? Container(depth, kind % 18 == 9) : "1";
        case 10:
            return Construct("Vec3", Next() % 4);
        case 11:
            return Construct("Vec2", Next() % 3);
        case 12:
            // The Probe instance that each script's prelude creates.
            return "obj";
        case 13:
            return m_Language == LANGUAGE_LUA ? "(function() end)" : "(function() {})";
        case 14:
            return Construct("Matrix4x4", 0);
        case 15:
            return Quote("\xC3\xA9t\xC3\xA9"); // UTF-8 beyond ASCII
        case 16:
            return m_Language == LANGUAGE_LUA ? "(0/0)" : (m_Language == LANGUAGE_JAVASCRIPT ? "NaN" : "(0.0/0.0)");
        default:
            return "1e30";
        }
    }

    std::string Arguments()
    {
        std::string text;
        // From 0 to 10 arguments.
        for (int count = Next() % 11; count > 0; --count)
            text += (text.empty() ? "" : ", ") + Value(0);
        return text;
    }

private:
    std::string Quote(const std::string& text) { return "\"" + text + "\""; }
    // JavaScript needs "new". Each argument is the byte minus 100 followed by ".5", so byte 103
    // gives "3.5" and byte 0 gives "-100.5".
    std::string Construct(const char* name, int arguments)
    {
        std::string text =
            m_Language == LANGUAGE_JAVASCRIPT ? std::string("new ") + name + "(" : std::string(name) + "(";
        for (int index = 0; index < arguments; ++index)
            text += (index ? ", " : "") + std::to_string(static_cast<int>(Next()) - 100) + ".5";
        return text + ")";
    }
    // Holds up to three elements; keyed ones are named a, b and c. Lua always uses braces, and the
    // other two languages use brackets for lists.
    std::string Container(int depth, bool keyed)
    {
        bool lua = m_Language == LANGUAGE_LUA;
        std::string text = keyed || lua ? "{" : "[";
        int count = Next() % 4;
        for (int index = 0; index < count; ++index)
        {
            if (index)
                text += ", ";
            if (keyed)
                text +=
                    std::string(1, static_cast<char>('a' + index)) + (m_Language == LANGUAGE_JAVASCRIPT ? ": " : " = ");
            text += Value(depth + 1);
        }
        return text + (keyed || lua ? "}" : "]");
    }

    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_Position = 0;
    eLanguage m_Language;
};

// One call per step: a function, a method on the probe object or on another receiver, the
// property, or a constructor; each records its outcome.
std::string WriteScript(const uint8_t* data, size_t size, eLanguage language, int functions, int methods)
{
    CScriptWriter writer(data, size, language);
    std::string body;
    // At most 64 calls, and none once the input is used up.
    for (int step = 0; step < 64 && !writer.AtEnd(); ++step)
    {
        // The bytes are taken in the same order in every language, and Value takes the same count
        // of bytes in each, so one input gives the same calls in all three scripts.
        uint8_t what = writer.Next() % 8;
        std::string call;
        std::string arguments = writer.Arguments();
        // The method byte is read even when the call doesn't use it, so the choice of call does
        // not shift the bytes that follow.
        std::string method = "m" + std::to_string(writer.Next() % methods);
        // Values 0 to 3 of 8 call a function, so half the steps are function calls; 4 calls a
        // method on obj, 5 a method with another receiver, 6 reads the property and 7 sets it.
        if (what < 4)
            call = "p" + std::to_string(writer.Next() % functions) + "(" + arguments + ")";
        else if (what == 4)
            call = "obj." + method + "(" + arguments + ")";
        else if (what == 5)
            call = language == LANGUAGE_JAVASCRIPT ? "obj." + method + ".call(" + writer.Value(0) + ")"
                   : language == LANGUAGE_LUA      ? "Probe." + method + "(" + writer.Value(0) + ")"
                                                   : "obj." + method + ".call(" + writer.Value(0) + ")";
        else if (what == 6)
            call = "obj.value";
        else
            call = "SET " + writer.Value(0);
        // The setter is marked with a "SET " prefix and split here, because it must be written as
        // an assignment and not inside show.
        bool set = call.compare(0, 4, "SET ") == 0;
        std::string value = set ? call.substr(4) : "";
        switch (language)
        {
        case LANGUAGE_LUA:
            // pcall's first result is the success flag, so show records success or failure, the
            // error text, the result count and each result.
            body += set ? "show(pcall(function() obj.value = " + value + " end))\n"
                        : "show(pcall(function() return " + call + " end))\n";
            break;
        case LANGUAGE_JAVASCRIPT:
            body +=
                set ? "try { obj.value = " + value + "; record('set'); } catch (e) { record('error ' + e.message); }\n"
                    : "try { record('ok ' + show(" + call + ")); } catch (e) { record('error ' + e.message); }\n";
            break;
        case LANGUAGE_SQUIRREL:
            body += set ? "try { obj.value = " + value + "; record(\"set\"); } catch (e) { record(\"error \" + e); }\n"
                        : "try { record(\"ok \" + show(" + call + ")); } catch (e) { record(\"error \" + e); }\n";
            break;
        }
    }
    switch (language)
    {
    case LANGUAGE_LUA:
        return R"(local obj = Probe()
local function describe(v)
    local t = type(v)
    if t == "userdata" then return "userdata:" .. tostring(v.x) .. "," .. tostring(v.y) end
    if t == "table" or t == "function" then return t end
    return t .. ":" .. tostring(v)
end
local function show(...)
    local n = select("#", ...)
    local text = tostring(n)
    for i = 1, n do text = text .. " " .. describe((select(i, ...))) end
    record(text)
end
)" + body;
    case LANGUAGE_JAVASCRIPT:
        return R"((function() {
const obj = new Probe();
function show(v) {
    if (v === null) return "null";
    if (typeof v === "object") return "object:" + v.x + "," + v.y;
    if (typeof v === "function") return "function";
    return typeof v + ":" + String(v);
}
)" + body + "})();\n";
    default:
        return R"(local obj = Probe();
function show(v) {
    local t = typeof v;
    if (t == "Vec3" || t == "Vec2") return t + ":" + v.x + "," + v.y;
    if (t == "integer" || t == "float" || t == "bool" || t == "string")
        return t + ":" + v;
    return t; // no addresses: they differ between the two runs
}
)" + body;
    }
}

// Runs the script with fast frames on or off and returns what it recorded.
std::string Run(tFuzzEngines& engines, CScriptingVM* vm, const std::string& script, const char* file, bool fast)
{
    // The shared state is reset so that both runs of a script start alike.
    engines.m_Record.clear();
    engines.m_ProbeValue = 0;
    engines.m_Scripting.SetFastNatives(fast);
    CScriptEnvironment* environment = vm->CreateEnvironment(nullptr, "fuzz");
    // When no environment can be made, both runs return the same text.
    if (!environment)
        return "no environment";
    CMemoryStream source(script.data(), script.size());
    bool ran = environment->DoFile(&source, file);
    environment->Destroy();
    vm->CollectGarbage();
    // "ran" or "failed" ends the record, so a script that stops in one run but not the other
    // differs.
    return engines.m_Record + (ran ? "ran" : "failed");
}

// Built in LLVMFuzzerInitialize and deleted by ShutDownEngines at exit.
tFuzzEngines* s_pEngines = nullptr; // from initialisation to exit, like the server's

void ShutDownEngines()
{
    delete s_pEngines; // runs before the engine libraries shut down: they registered earlier
    s_pEngines = nullptr;
}

} // namespace

// The JavaScript engine runs here too (see PerInputLeakChecks.h). The engines are shut down at
// exit, so the leak check there sees only what the natives really lost.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    TurnOffPerInputLeakChecks(argc, argv);
    s_pEngines = new tFuzzEngines();
    // Registered after the engines' constructor started JavaScript; atexit handlers run in reverse
    // order of registration, so this one runs before that engine's own.
    std::atexit(ShutDownEngines);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const struct
    {
        eLanguage m_Language;
        const char* m_pEngine;
        const char* m_pFile;
    } kLanguages[] = {
        {LANGUAGE_LUA, "Lua", "fuzz.lua"},
        {LANGUAGE_JAVASCRIPT, "SpiderMonkey", "fuzz.js"},
        {LANGUAGE_SQUIRREL, "Squirrel", "fuzz.nut"},
    };
    // Each language gets its own script from the same bytes, run once on the fast path and once
    // boxed.
    for (const auto& language : kLanguages)
    {
        std::string script =
            WriteScript(data, size, language.m_Language, s_pEngines->m_Functions, s_pEngines->m_Methods);
        CScriptingVM* vm = s_pEngines->m_Scripting.GetVM(language.m_pEngine);
        std::string fast = Run(*s_pEngines, vm, script, language.m_pFile, true);
        std::string boxed = Run(*s_pEngines, vm, script, language.m_pFile, false);
        // Prints the script and both records, then aborts so that libFuzzer keeps the input.
        if (fast != boxed)
        {
            fprintf(stderr, "%s: the fast and boxed native paths differ\n--- script\n%s\n--- fast\n%s\n--- boxed\n%s\n",
                    language.m_pEngine, script.c_str(), fast.c_str(), boxed.c_str());
            abort();
        }
    }
    return 0;
}
