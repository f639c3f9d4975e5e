// The general script library as Lua resources use it: colours, polygons, the platform
// namespaces, the constants, Vec2, Vec3, Matrix4x4, Stream and TextReader.
#include "tests/LuaScripting/LuaResourceFixture.h"

namespace
{

// 129 vertices of a polygon, as Lua arguments.
std::string ManyVertices(int Count)
{
    // Appends ", {i, i % 2}" for each i, so the points zig-zag between y 0 and y 1. A Count of 2
    // gives ", {0, 0}, {1, 1}". The leading comma lets the text follow the test point directly in
    // a call.
    std::string Text;
    for (int i = 0; i < Count; ++i)
        Text += ", {" + std::to_string(i) + ", " + std::to_string(i % 2) + "}";
    return Text;
}

// The script is built once at static initialisation because a case holds only a const char*, and
// c_str() of this namespace-scope string stays valid for the whole run. It checks the limits: 129
// vertices raise 'Too many points', a point with no vertices raises the same error, and exactly
// 128 vertices return a value.
const std::string kTooManyPoints =
    "local ok, err = pcall(inPoly, {1, 1}" + ManyVertices(129) +
    ")\n"
    "assert(not ok and err:find('Too many points', 1, true), err)\n"
    "ok, err = pcall(inPoly, {1, 1}) assert(not ok and err:find('Too many points'), err)\n"
    "assert(inPoly({1, 0.25}" +
    ManyVertices(128) + ") ~= nil)";

// Each case is one resource script that must reach its end, and the optional third member lists
// files written into the resource folder first. toColour packs alpha into the top byte, then red,
// green and blue, so (1, 2, 3, 4) gives 0x04010203; with three arguments, alpha is 255. Vec3
// interpolate with t 2 equals t 1, but Vec2 interpolate with -3 gives (-4, -8). A failed
// setInverse returns nil and leaves the target holding the earlier inverse, so m41 is still -1
// from undoing a translate by 1.
const CLuaResourceCase kLibraryCases[] = {
    {"ToColourMatchesTheColourConstants",
     "assert(toColour(255, 0, 0) == COLOUR_RED) assert(toColour(0x66, 0xCC, 0xFF, 255) == COLOUR_SKYBLUE)\n"
     "assert(toColour(1, 2, 3, 4) == 0x04010203) assert(toColour(0, 0, 0, 0) == COLOUR_TRANSPARENT)\n"
     "assert(toColour(255, 255, 255) == COLOUR_WHITE)\n"
     "local ok, err = pcall(toColour, 1, 2) assert(not ok and err:find('argument 3'), err)"},
    {"InPolyCountsCrossings",
     "local square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}\n"
     "assert(inPoly({5, 5}, table.unpack(square)) == true)\n"
     "assert(inPoly({15, 5}, table.unpack(square)) == false)\n"
     "assert(inPoly({5, -5}, table.unpack(square)) == false)\n"
     "assert(inPoly(Vec2(2, 8), Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)) == true)\n"
     "local ok, err = pcall(inPoly, {5, 5}, {0, 0}, 'corner') assert(not ok and err:find('Vector2D'), err)"},
    {"InPolyRefusesMoreThan128VerticesOrNone", kTooManyPoints.c_str()},
    {"PlatformNamespaces", "assert(platform.name == 'Linux' and sdl.platform == 'Linux')\n"
                           "assert(platform.modState == 0 and sdl.getModState() == 0)\n"
                           "assert(math.type(platform.ticks) == 'integer' and math.type(sdl.ticks) == 'integer')"},
    {"NamedConstants",
     "assert(SEEK_SET == 0 and SEEK_CUR == 1 and SEEK_END == 2)\n"
     "assert(LOGTYPE_NONE == 0 and LOGTYPE_INFO == 3 and LOGTYPE_CRITICAL == 6)\n"
     "assert(COLOUR_BLACK == 0xFF000000 and COLOUR_GREEN == 0xFF007F00 and COLOUR_ORANGE == 0xFFFF7F00)"},
    {"SdlKeyNames",
     "assert(SDL_SCANCODE_UNKNOWN == 0 and SDL_SCANCODE_A == 4 and SDL_SCANCODE_F1 == 58 and SDL_SCANCODE_0 == 39)\n"
     "assert(SDL_SCANCODE_KP_HEXADECIMAL == 221 and SDL_SCANCODE_LCTRL == 224 and SDL_SCANCODE_MODE == 257)\n"
     "assert(SDL_SCANCODE_AUDIOFASTFORWARD == 286 and SDL_NUM_SCANCODES == 512)\n"
     "assert(SDLK_UNKNOWN == 0 and SDLK_RETURN == 13 and SDLK_a == 97 and SDLK_0 == 48 and SDLK_DELETE == 127)\n"
     "assert(SDLK_F1 == 0x4000003A and SDLK_CAPSLOCK == 0x40000039 and SDLK_SLEEP == 0x4000011A)\n"
     "assert(SDLK_KP_HEXADECIMAL == 0x400000DD and SDLK_AUDIOREWIND == nil and SDLK_NONUSHASH == nil)\n"
     "assert(KEYSTATE_BOTH == 2 and KMOD_GUI == 3072)"},
    {"Vec3NormaliseOfZeroLeavesItAndGivesZero",
     "local v = Vec3() assert(v:normalise() == 0 and v.x == 0 and v.y == 0 and v.z == 0)\n"
     "local w = Vec3(3, 0, 4) assert(w:normalise() == 5) assert(math.abs(w.length - 1) < 1e-6)\n"
     "assert(math.abs(w.x - 0.6) < 1e-6 and math.abs(w.z - 0.8) < 1e-6)"},
    {"InterpolateClampsExtrapolateDoesNot",
     "local a, b = Vec3(0, 0, 0), Vec3(10, 20, 30)\n"
     "local i1, i2 = a:interpolate(b, 1), a:interpolate(b, 2)\n"
     "assert(i1.x == i2.x and i1.y == i2.y and i1.z == i2.z and i2.z == 30)\n"
     "local e = a:extrapolate(b, 2) assert(e.x == 20 and e.y == 40 and e.z == 60)\n"
     "local h = Vec2(0, 0):interpolate({4, 8}, 0.5) assert(h.x == 2 and h.y == 4)\n"
     "local n = Vec2(0, 0):interpolate({4, 8}, -3) assert(n.x == -4 and n.y == -8)"},
    {"SphericalInterpolationFollowsTheArc",
     "local a, b = Vec3(1, 0, 0), Vec3(0, 1, 0)\n"
     "local h = a:sphericalInterpolate(b, 0.5) local s = math.sqrt(0.5)\n"
     "assert(math.abs(h.x - s) < 1e-5 and math.abs(h.y - s) < 1e-5 and h.z == 0)\n"
     "local e = a:sphericalInterpolate(b, 1) assert(math.abs(e.x) < 1e-5 and math.abs(e.y - 1) < 1e-5)\n"
     "local p = a:sphericalExtrapolate(b, 2) assert(math.abs(p.x + 1) < 1e-5 and math.abs(p.y) < 1e-5)\n"
     "local same = a:sphericalInterpolate(a, 0.5) assert(math.abs(same.x - 1) < 1e-5)"},
    {"Vec3Arithmetic", "local a, b = Vec3(1, 2, 3), Vec3(4, 6, 3)\n"
                       "assert(a:distance(b) == 5 and a:squaredDistance(b) == 25)\n"
                       "assert(a:dotProduct(b) == 25 and Vec3(-1, 2, -3):absDotProduct(b) == 25)\n"
                       "local c = Vec3(1, 0, 0):crossProduct({0, 1, 0}) assert(c.x == 0 and c.y == 0 and c.z == 1)\n"
                       "local m = a:midPoint(b) assert(m.x == 2.5 and m.y == 4 and m.z == 3)\n"
                       "assert(a.squaredLength == 14)\n"
                       "local p = Vec3(1, 1, 7):addPolar(2, 0) assert(p.x == 3 and p.y == 1 and p.z == 7)\n"
                       "local s = Vec3():addSpherical(2, 0, 0) assert(s.z == 2 and s.x == 0)\n"
                       "local polar = Vec3(3, 4, 9):cartesianToPolar() assert(polar.x == 5 and polar.z == 9)\n"
                       "local sph = Vec3(0, 0, 2):cartesianToSpherical() assert(sph.x == 2 and sph.y == 0)\n"
                       "local zero = Vec3():cartesianToSpherical() assert(zero.x == 0 and zero.y == zero.y)\n"
                       "local v2 = Vec2(3, 4):cartesianToPolar() assert(v2.x == 5)"},
    {"VectorPropertiesAndText", "local v = Vec3(1, 2, 3) v.y = 5 assert(v.y == 5)\n"
                                "assert(tostring(v) == 'X: 1.000 Y: 5.000 Z: 3.000', tostring(v))\n"
                                "assert(tostring(Vec2(0.5, -2)) == 'X: 0.500 Y: -2.000')\n"
                                "local ok, err = pcall(tostring, Vec3(3e38, 3e38, 3e38))\n"
                                "assert(not ok and err:find('Unable to generate the string', 1, true), err)\n"
                                "ok, err = pcall(Vec3, 'one') assert(not ok)"},
    {"MatrixElementsAndIndexes",
     "local m = Matrix4x4() m:setIdentity()\n"
     "assert(m:getElement(0) == 1 and m:getElement(1) == 0 and m.m44 == 1)\n"
     "m:setElement(6, 2.5) assert(m.m23 == 2.5) m.m41 = 7 assert(m:getElement(12) == 7)\n"
     "for _, bad in ipairs({16, -1}) do\n"
     "  local ok, err = pcall(m.getElement, m, bad) assert(not ok and err:find('invalid index'), err)\n"
     "end\n"
     "local ok, err = pcall(m.setElement, m, 16, 1) assert(not ok and err:find('invalid index'), err)\n"
     "ok, err = pcall(m.getVector3, m, 4) assert(not ok and err:find('invalid index'), err)\n"
     "local row = m:getVector3(3) assert(row.x == 7 and row.y == 0)"},
    {"MatrixTransforms",
     "local t = Matrix4x4() t:setTranslate({1, 2, 3})\n"
     "local p = t:transformCoordinate({1, 1, 1}) assert(p.x == 2 and p.y == 3 and p.z == 4)\n"
     "local r = Matrix4x4() r:setRotateZ(math.pi / 2)\n"
     "local q = r:transformCoordinate(Vec3(1, 0, 0)) assert(math.abs(q.x) < 1e-6 and math.abs(q.y - 1) < 1e-6)\n"
     "local s = Matrix4x4() s:setScale({2, 3, 4})\n"
     "local both = Matrix4x4() both:setMultiply(s, t)\n"
     "local b = both:transformCoordinate({1, 1, 1}) assert(b.x == 3 and b.y == 5 and b.z == 7)\n"
     "s:multiply(t) assert(s.m41 == 1 and s.m11 == 2)\n"
     "local rot = Matrix4x4() rot:setRotate({0, 0, math.pi / 2})\n"
     "assert(math.abs(rot.m12 - 1) < 1e-6 and math.abs(rot.m21 + 1) < 1e-6)"},
    {"MatrixInverse",
     "local t = Matrix4x4() t:setTranslate({1, 2, 3})\n"
     "local inverse = Matrix4x4() assert(inverse:setInverse(t) == true)\n"
     "local back = inverse:transformCoordinate({2, 3, 4}) assert(back.x == 1 and back.y == 1 and back.z == 1)\n"
     "local singular = Matrix4x4() assert(inverse:setInverse(singular) == nil)\n"
     "assert(inverse.m41 == -1)"},
    {"StreamNumbersAndStringsRoundTrip",
     "local f = createFile('numbers.bin')\n"
     "f:writeInt8(-2) f:writeUInt16(65535) f:writeInt32(-123456) f:writeUInt32(4000000000)\n"
     "f:writeInt64(-5) f:writeFloat(1.5) f:writeDouble(0.25) f:writeString('a\\0b') f:writeBytes('xyz')\n"
     "f:close()\n"
     "f = openFile('numbers.bin')\n"
     "assert(f:readInt8() == -2 and f:readUInt16() == 65535 and f:readInt32() == -123456)\n"
     "assert(f:readUInt32() == 4000000000 and f:readInt64() == -5 and f:readFloat() == 1.5)\n"
     "assert(f:readDouble() == 0.25 and f:readString() == 'a\\0b' and f:readBytes(3) == 'xyz')\n"
     "assert(f.position == f.length)\n"
     "local ok, err = pcall(f.readInt32, f) assert(not ok and err:find('unable to read'), err)"},
    {"StreamLengthsAreClampedToWhatExists",
     "local f = openFile('abc.txt')\n"
     "assert(f:readBytes(1000000000000) == 'abc')\n"
     "local ok, err = pcall(f.readBytes, f, 1) assert(not ok and err:find('unable to read'), err)\n"
     "f = openFile('abc.txt') assert(f:readBytes(-5) == '' and f.position == 0)\n"
     "f = openFile('long.bin') ok, err = pcall(f.readString, f)\n"
     "assert(not ok and err:find('unable to read string'), err)",
     {{"abc.txt", "abc"},
      {"long.bin", std::string("\xff\xff\xff\x7f"
                               "abc",
                               7)}}},
    {"ClosedStreamReports",
     "local f = openFile('abc.txt') f:close()\n"
     "for _, call in ipairs({'readInt8', 'readString', 'readLine', 'close'}) do\n"
     "  local ok, err = pcall(f[call], f) assert(not ok and err:find('stream closed', 1, true), call .. err)\n"
     "end\n"
     "local ok, err = pcall(function() return f.length end)\n"
     "assert(not ok and err:find('stream already closed'), err)\n"
     "ok, err = pcall(function() return f.position end) assert(not ok and err:find('stream already closed'), err)",
     {{"abc.txt", "abc"}}},
    {"StreamWriteNeedsItsKind",
     "local f = createFile('out.bin')\n"
     "local ok, err = pcall(f.writeInt32, f, 'x') assert(not ok and err:find('integer'), err)\n"
     "ok, err = pcall(f.writeBytes, f, 5) assert(not ok and err:find('bytes'), err)"},
    {"StreamReadLineGoesLineByLine",
     "local f = openFile('lines.txt')\n"
     "assert(f:readLine() == 'first' and f:readLine() == 'second' and f:readLine() == nil)",
     {{"lines.txt", "first\r\nsecond\n"}}},
    {"TextReaderDetectsTheEncoding",
     "local r = TextReader(openFile('utf16.txt')) assert(r:loadText() == 'h\\u{e9}')\n"
     "r = TextReader(openFile('lines.txt')) assert(r:readLine() == 'first')\n"
     "assert(r:readCharacter() == 's') r:close()\n"
     "local ok, err = pcall(r.readLine, r) assert(not ok and err:find('TextReader is closed'), err)\n"
     "ok, err = pcall(TextReader, 'lines.txt') assert(not ok and err:find('Stream'), err)",
     {{"utf16.txt", std::string("\xff\xfeh\0\xe9\0", 6)}, {"lines.txt", "first\nsecond\n"}}},
};

// Uses the fixture's shared Passes test, and LuaResourceCaseName names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(Library, CLuaResourceTest, testing::ValuesIn(kLibraryCases), LuaResourceCaseName);

} // namespace
