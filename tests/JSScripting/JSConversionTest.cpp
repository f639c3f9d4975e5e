// Values crossing the boundary in both directions: what each JavaScript value becomes as an
// argument, what each argument kind becomes in JavaScript, and the limits that keep hostile
// values (self-containing arrays, huge sparse arrays) from hurting the server.
#include "tests/JSScripting/JSFixture.h"

#include <cmath>
#include <functional>
#include <limits>

#include "Engine/ArgumentMap.h"

using namespace Tarnwell3D;

namespace
{

// Each script runs in JavaScript and calls two native functions: kindOf names the argument kind
// the native side received, and echo sends the argument straight back. A case therefore checks the
// conversion in and the conversion out together. Integers stay ARGUMENT_INTEGER from -2147483648
// to 2147483647, and 2147483648 becomes a double. A chain of 60 nested arrays passes, while an
// array that contains itself stops at the 64-level limit.
const tScriptCase kScriptToNative[] = {
    {"SmallIntegerIsInteger", "check(kindOf(-5) === 'ARGUMENT_INTEGER' && echo(-5) === -5)"},
    {"Int32LimitsStayIntegers",
     "check(kindOf(2147483647) === 'ARGUMENT_INTEGER' && kindOf(-2147483648) === 'ARGUMENT_INTEGER')"},
    {"BeyondInt32IsDouble", "check(kindOf(2147483648) === 'ARGUMENT_DOUBLE' && echo(2147483648) === 2147483648)"},
    {"FractionIsDouble", "check(kindOf(1.5) === 'ARGUMENT_DOUBLE' && echo(1.5) === 1.5)"},
    {"NonFiniteStayDoubles",
     "check(Number.isNaN(echo(NaN)) && echo(-Infinity) === -Infinity && kindOf(Infinity) === 'ARGUMENT_DOUBLE')"},
    {"BigIntBecomesNumber", "check(kindOf(10n) === 'ARGUMENT_DOUBLE' && echo(10n) === 10)"},
    {"BooleanAndNull",
     "check(kindOf(true) === 'ARGUMENT_BOOLEAN' && kindOf(null) === 'ARGUMENT_NIL' && echo(null) === null)"},
    {"UndefinedAndSymbol",
     "check(kindOf(undefined) === 'ARGUMENT_UNDEFINED' && kindOf(Symbol('s')) === 'ARGUMENT_UNDEFINED')"},
    {"MissingArgument", "check(kindOf() === 'none')"},
    {"StringKeepsZeroBytesAndUnicode",
     "const s = echo('a\\0b\\u00e9\\u{1F600}'); check(s === 'a\\0b\\u00e9\\u{1F600}', s)"},
    {"EmptyString", "check(kindOf('') === 'ARGUMENT_STRING' && echo('') === '')"},
    {"FunctionComesBackAsItself", "const f = () => 1; check(kindOf(f) === 'ARGUMENT_FUNCTION' && echo(f) === f)"},
    {"ArrayBufferIsBytes",
     "const b = new Uint8Array([1, 0, 255]).buffer; check(kindOf(b) === 'ARGUMENT_BYTES');\n"
     "const r = new Uint8Array(echo(b)); check(r.length === 3 && r[1] === 0 && r[2] === 255 && echo(b) !== b)"},
    {"EmptyArrayBuffer", "check(echo(new ArrayBuffer(0)).byteLength === 0)"},
    {"ArrayIsArray", "const a = echo([1, 'x', [true, null]]); check(Array.isArray(a) && a[1] === 'x' && a[2][0] === "
                     "true && a[2][1] === null)"},
    {"HolesBecomeUndefined", "const a = echo([1, , 3]); check(a.length === 3 && a[1] === undefined)"},
    {"PlainObjectIsHeldAsItself", "const o = {x: 1}; check(kindOf(o) === 'ARGUMENT_JSVALUE' && echo(o) === o)"},
    {"PromiseIsHeldAsItself", "const p = Promise.resolve(1); check(kindOf(p) === 'ARGUMENT_JSVALUE' && echo(p) === p)"},
    {"WrapperIsObject", "check(kindOf(new Thing(1)) === 'ARGUMENT_OBJECT')"},
    {"SameObjectSameWrapper", "const t = new Thing(3); check(echo(t) === t && echo([t])[0] === t)"},
    {"VectorCrossesByValue", "const v = new Vec3(1, 2, 3); check(kindOf(v) === 'ARGUMENT_VECTOR3D');\n"
                             "const w = echo(v); check(w !== v && w instanceof Vec3 && w.z === 3)"},
    {"SelfContainingArrayStops",
     "const a = []; a[0] = a; let message = ''; try { echo(a) } catch (e) { message = e.message }\n"
     "check(message.includes('nested deeper than 64'), message)"},
    {"DeepButFiniteArrayPasses", "let a = []; const top = a; for (let i = 0; i < 60; ++i) { a[0] = []; a = a[0] } "
                                 "check(kindOf(top) === 'ARGUMENT_ARRAY')"},
    {"HugeSparseArrayRefused",
     "const a = []; a.length = 4000000000; let message = ''; try { echo(a) } catch (e) { message = e.message }\n"
     "check(message.includes('too long'), message)"},
    {"LargeArrayPasses", "const a = Array.from({length: 100000}, (_, i) => i); const r = echo(a); check(r.length === "
                         "100000 && r[99999] === 99999)"},
};

// The fixture has no members of its own; gtest makes a fresh CJSFixture, with its own engine and
// environment, for every case in the table.
class JSScriptToNativeTest : public CJSFixture, public testing::WithParamInterface<tScriptCase>
{
};

TEST_P(JSScriptToNativeTest, Converts)
{
    // Run prepends the prelude that defines check, so a failed check throws and makes Run return
    // false. The captured log is streamed so the script error shows up in the failure.
    EXPECT_TRUE(Run(GetParam().script)) << m_Log.Text();
}

// CaseName names each instance after the case's name field, so the names in the table must be
// unique valid test names.
INSTANTIATE_TEST_SUITE_P(Values, JSScriptToNativeTest, testing::ValuesIn(kScriptToNative), CaseName());

// An argument made natively and a script that checks what it became (`given()` returns it).
struct NativeCase
{
    // Used both as the test name and by PrintTo.
    const char* name;
    // Builds a new argument with one reference, which the test adopts.
    std::function<CArgument*()> make;
    // A JavaScript expression over v, the value that given() returned; it goes inside check(...).
    const char* check;
};

// Lets gtest print a case as its name instead of dumping the struct, which holds a std::function.
void PrintTo(const NativeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds the map {text: "value", list: [1, null]}; the "Map" case reads v.text, v.list[0] and
// v.list[1]. The string is given with its length, 5, rather than relying on the zero terminator.
CArgument* MakeNestedMap()
{
    CArgumentMap* map = new CArgumentMap(2);
    map->Set("text", new CArgumentString("value", 5));
    CArgumentArray* list = new CArgumentArray(2);
    list->AddNumber(int32_t(1));
    list->AddNull();
    map->Set("list", list);
    return map;
}

// Builds a chain in which each array holds the next one, and depth counts every array including
// the top. The loop appends depth - 1 arrays: depth 3 gives top → a → b, with b empty, and depth 1
// or less gives a single empty array. 64 is the deepest chain given() accepts, and 65 is refused.
CArgument* MakeDeepArray(int depth)
{
    CArgumentArray* top = new CArgumentArray(1);
    CArgumentArray* level = top;
    for (int i = 1; i < depth; ++i)
    {
        CArgumentArray* next = new CArgumentArray(1);
        level->Append(next);
        level = next;
    }
    return top;
}

// Each case builds one native argument and checks what the script sees. Not every kind maps to an
// obvious value: a null object and an empty function arrive as undefined, and an object with no
// reflected class arrives as null. 2 ** 40 is out of int32 range but still exact as a JavaScript
// number.
const NativeCase kNativeToScript[] = {
    {"Nil", [] { return new CArgument(ARGUMENT_NIL); }, "v === null"},
    {"Undefined", [] { return new CArgument(ARGUMENT_UNDEFINED); }, "v === undefined"},
    {"Boolean", [] { return new CArgumentBoolean(true); }, "v === true"},
    {"Integer", [] { return new CArgumentInteger(-7); }, "v === -7"},
    {"Float", [] { return new CArgumentFloat(0.5f); }, "v === 0.5"},
    {"LongInteger", [] { return new CArgumentLongInteger(int64_t(1) << 40); }, "v === 2 ** 40"},
    {"Double", [] { return new CArgumentDouble(-2.25); }, "v === -2.25"},
    {"NaN", [] { return new CArgumentDouble(std::nan("")); }, "Number.isNaN(v)"},
    {"Infinity", [] { return new CArgumentDouble(std::numeric_limits<double>::infinity()); }, "v === Infinity"},
    {"StringWithZeroByte", [] { return new CArgumentString("a\0b", 3); }, "v.length === 3 && v.charCodeAt(1) === 0"},
    {"InvalidUtf8IsReplaced", [] { return new CArgumentString("\xff", 1); }, "typeof v === 'string'"},
    {"Bytes",
     []
     {
         const uint8_t data[] = {9, 8};
         // The check reads index 1, the second of the two bytes, which is 8.
         return new CArgumentBytes(data, 2);
     },
     "v instanceof ArrayBuffer && new Uint8Array(v)[1] === 8"},
    {"Vector3D", [] { return new CArgumentVector3D(CVector3D(1, 2, 3)); },
     "v instanceof Vec3 && v.x === 1 && v[2] === 3"},
    {"Array",
     []
     {
         // Elements keep their order: the check expects 'x' at index 0 and false at index 1.
         CArgumentArray* a = new CArgumentArray(2);
         a->AddString("x");
         a->AddBoolean(false);
         return a;
     },
     "Array.isArray(v) && v.length === 2 && v[0] === 'x' && v[1] === false"},
    {"EmptyArray", [] { return new CArgumentArray(0); }, "Array.isArray(v) && v.length === 0"},
    {"Map", MakeNestedMap, "v.text === 'value' && v.list[0] === 1 && v.list[1] === null"},
    {"NullObject", [] { return new CArgumentObject(nullptr); }, "v === undefined"},
    {"ObjectWithoutClass", [] { return Strong<CBaseObject>::Adopt(new CBaseObject())->CreateArgument(); },
     "v === null"},
    {"EmptyFunction", [] { return new CArgumentFunction(); }, "v === undefined"},
    {"ArrayAtDepthLimit", [] { return MakeDeepArray(64); }, "Array.isArray(v)"},
};

class JSNativeToScriptTest : public CJSFixture, public testing::WithParamInterface<NativeCase>
{
};

TEST_P(JSNativeToScriptTest, Converts)
{
    // Adopt takes over the one reference make() returned, so the argument is released when the
    // test ends. Give keeps a clone, so the script converts the clone, not this object.
    Strong<CArgument> value = Strong<CArgument>::Adopt(GetParam().make());
    Give(value);
    // Produces, for example, "const v = given(); check(v === -7)" for the Integer case.
    EXPECT_TRUE(Run(std::string("const v = given(); check(") + GetParam().check + ")")) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Values, JSNativeToScriptTest, testing::ValuesIn(kNativeToScript), CaseName());

class JSConversionTest : public CJSFixture
{
};

// Builds one array more than the deepest chain ArrayAtDepthLimit accepts. The refusal comes from
// the given() call, as an exception the script can catch and inspect, not as a failed Run.
TEST_F(JSConversionTest, ArgumentNestedBeyondTheLimitIsAScriptError)
{
    // 65 nested arrays.
    Strong<CArgument> value = Strong<CArgument>::Adopt(MakeDeepArray(65));
    Give(value);
    EXPECT_TRUE(Run("let message = ''; try { given() } catch (e) { message = e.message } "
                    "check(message.includes('nested deeper'), message)"))
        << m_Log.Text();
}

TEST_F(JSConversionTest, NativeObjectGivenTwiceIsTheSameWrapper)
{
    CJSThing* thing = NewThing(5);
    CArgumentObject argument(thing);
    // Drops the reference NewThing returned, which leaves the argument and the clone Give makes as
    // the native holders.
    thing->Release();
    Give(&argument);
    // Both calls convert the same cloned argument, so a === b holds only if the engine reuses one
    // wrapper per native object.
    EXPECT_TRUE(Run("const a = given(), b = given(); check(a === b && a.value === 5)")) << m_Log.Text();
}

TEST_F(JSConversionTest, ScriptValueHeldNativelyComesBackAsItself)
{
    // Putting the value on globalThis lets the second Run, which is a separate file in the same
    // environment, compare against it. store keeps a clone of what it received in m_Stored.
    ASSERT_TRUE(Run("globalThis.kept = {marker: 1}; store(kept)"));
    ASSERT_TRUE(m_Stored);
    EXPECT_EQ(m_Stored->GetType(), ARGUMENT_JSVALUE);
    // A clone of an ARGUMENT_JSVALUE still refers to the same script object, which the === check
    // below relies on.
    Strong<CArgument> copy = Strong<CArgument>::Adopt(m_Stored->Clone());
    Give(copy);
    EXPECT_TRUE(Run("check(given() === kept)")) << m_Log.Text();
}

} // namespace
