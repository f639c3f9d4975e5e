// The global helpers of the script library, the "platform" and "sdl" namespaces and the named
// constants, and the order in which the whole library is registered.
#include <cmath>

#include "Engine/Native.h"
#include "Engine/OS.h"
#include "Engine/Reflection.h"
#include "Scripting/Library.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

namespace
{
// The most vertices inPoly takes; the crossing count never needs a larger buffer.
constexpr size_t kMaxPolygonPoints = 128;

// The alpha value is optional and defaults to 255, which makes a colour opaque.
bool FunctionToColour(CNativeState* pState, int, void*)
{
    uint8_t Red = 0, Green = 0, Blue = 0, Alpha = 255;
    if (!pState->CheckNumber(0, Red) || !pState->CheckNumber(1, Green) || !pState->CheckNumber(2, Blue) ||
        (!pState->IsNull(3) && !pState->CheckNumber(3, Alpha)))
        return false;
    // Packs the channels as alpha, red, green, blue from the high byte down: toColour(255, 0, 0)
    // gives 0xFF000000 | 0x00FF0000 = 0xFFFF0000, the value of COLOUR_RED.
    const uint32_t Colour = static_cast<uint32_t>(Alpha) << 24 | static_cast<uint32_t>(Red) << 16 |
                            static_cast<uint32_t>(Green) << 8 | Blue;
    // Unsigned, as the colour constants are, so that toColour(255, 0, 0) == COLOUR_RED everywhere.
    pState->ReturnNumber(static_cast<int64_t>(Colour));
    return true;
}

bool FunctionCollectAllGarbage(CNativeState* pState, int, void*)
{
    // A frame without scripting makes this call do nothing.
    if (pState->GetScripting() != nullptr)
        pState->GetScripting()->CollectGarbage();
    return true;
}

// Whether the edge from a to b counts as a crossing of the ray from the point.
bool EdgeCrosses(const CVector2D& Point, const CVector2D& a, const CVector2D& b)
{
    // The edge counts only when the point's x lies in the half-open span (MinX, MaxX], so a vertex
    // shared by two edges is counted for only one of them.
    const double MinX = std::fmin(a.x, b.x);
    const double MaxX = std::fmax(a.x, b.x);
    if (!(Point.x > MinX && Point.x <= MaxX) || !(Point.y < a.y || Point.y <= b.y))
        return false;
    const double Run = static_cast<double>(b.x) - a.x;
    // A run under 1e-6 uses a fixed slope instead of dividing by a near-zero run.
    const double Slope = std::fabs(Run) < 1e-6 ? 4294967296.0 : (static_cast<double>(b.y) - a.y) / Run;
    // The result is true when the point lies on or below the edge's line at the point's x.
    return Point.y <= a.y + (Point.x - a.x) * Slope;
}

bool FunctionInPoly(CNativeState* pState, int, void*)
{
    CVector2D Point;
    if (!pState->CheckVector2D(0, Point))
        return false;
    // Argument 0 is the point, so the polygon has one vertex for each argument after it.
    const size_t Count = pState->GetArgumentCount() - 1;
    // A call with no vertices gets the same error as one with more than 128 vertices.
    if (Count == 0 || Count > kMaxPolygonPoints)
        return pState->Error("Too many points");
    CVector2D Vertices[kMaxPolygonPoints];
    for (size_t i = 0; i < Count; ++i)
        if (!pState->CheckVector2D(i + 1, Vertices[i]))
            return false;
    size_t Crossings = 0;
    for (size_t i = 0; i < Count; ++i)
        if (EdgeCrosses(Point, Vertices[i], Vertices[(i + 1) % Count]))
            ++Crossings;
    // Even-odd rule: an odd number of crossings means the point is inside, so 1 crossing returns
    // true and 0 or 2 return false.
    pState->ReturnBoolean(Crossings % 2 == 1);
    return true;
}

bool FunctionGetPlatformName(CNativeState* pState, int, void*)
{
    // The platform name is fixed in the code, not read from the system.
    pState->ReturnString("Linux");
    return true;
}

bool FunctionGetModState(CNativeState* pState, int, void*)
{
    // Always 0, whether it is read through sdl.getModState or platform.modState.
    pState->ReturnNumber(0);
    return true;
}

bool FunctionGetTicks(CNativeState* pState, int, void*)
{
    // The tick count is cut to 32 bits, so the value scripts see wraps modulo 2^32.
    pState->ReturnNumber(static_cast<uint32_t>(OS::GetTicks()));
    return true;
}
} // namespace

void RegisterGlobalHelpers(CScripting* scripting)
{
    ReflectedNamespace* global = scripting->GetGlobal();
    global->RegisterFunction("toColour", "iii|i", FunctionToColour);
    global->RegisterFunction("collectAllGarbage", "", FunctionCollectAllGarbage);
    // "z*" asks for a point followed by any number of further points, which FunctionInPoly then
    // checks one by one.
    global->RegisterFunction("inPoly", "z*", FunctionInPoly);
}

void RegisterPlatformNamespaces(ReflectedNamespace* global)
{
    // Both namespaces share the same getters, but "sdl" exposes the modifier state as a function
    // while "platform" exposes it as a property.
    ReflectedNamespace* sdl = global->AddNamespace("sdl");
    sdl->AddProperty(nullptr, "platform", ARGUMENT_STRING, FunctionGetPlatformName);
    sdl->RegisterFunction("getModState", "", FunctionGetModState);
    sdl->AddProperty(nullptr, "ticks", ARGUMENT_INTEGER, FunctionGetTicks);

    ReflectedNamespace* platform = global->AddNamespace("platform");
    platform->AddProperty(nullptr, "name", ARGUMENT_STRING, FunctionGetPlatformName);
    platform->AddProperty(nullptr, "modState", ARGUMENT_INTEGER, FunctionGetModState);
    platform->AddProperty(nullptr, "ticks", ARGUMENT_INTEGER, FunctionGetTicks);
}

void DefineLibraryConstants(CScripting* scripting)
{
    CDefineHandlers& defines = scripting->GetDefineHandlers();
    defines.Define("SEEK_SET", 0);
    defines.Define("SEEK_CUR", 1);
    defines.Define("SEEK_END", 2);
    static const char* const kLogLevels[] = {"LOGTYPE_NONE", "LOGTYPE_VERBOSE", "LOGTYPE_DEBUG",   "LOGTYPE_INFO",
                                             "LOGTYPE_WARN", "LOGTYPE_ERROR",   "LOGTYPE_CRITICAL"};
    // Each log level's value is its position in the array, from LOGTYPE_NONE at 0 to
    // LOGTYPE_CRITICAL at 6.
    for (int level = 0; level < 7; ++level)
        defines.Define(kLogLevels[level], level);
    static const struct
    {
        const char* m_pszName;
        // Stored as unsigned so that the values match what toColour returns.
        unsigned m_Colour;
    } kColours[] = {
        {"COLOUR_TRANSPARENT", 0x00000000u}, {"COLOUR_WHITE", 0xFFFFFFFFu},  {"COLOUR_BLACK", 0xFF000000u},
        {"COLOUR_RED", 0xFFFF0000u},         {"COLOUR_LIME", 0xFF00FF00u},   {"COLOUR_BLUE", 0xFF0000FFu},
        {"COLOUR_YELLOW", 0xFFFFFF00u},      {"COLOUR_AQUA", 0xFF00FFFFu},   {"COLOUR_FUCHSIA", 0xFFFF00FFu},
        {"COLOUR_SKYBLUE", 0xFF66CCFFu},     {"COLOUR_SILVER", 0xFFC3C3C3u}, {"COLOUR_GREEN", 0xFF007F00u},
        {"COLOUR_ORANGE", 0xFFFF7F00u},
    };
    for (const auto& colour : kColours)
        defines.Define(colour.m_pszName, colour.m_Colour);
}

void RegisterLibrary(CScripting* scripting)
{
    ReflectedNamespace* global = scripting->GetGlobal();
    // The global helpers come first, then the namespaces, then the classes Stream, TextReader,
    // Matrix4x4 and the vector classes.
    RegisterGlobalHelpers(scripting);
    RegisterPlatformNamespaces(global);
    RegisterStreamClass(global);
    RegisterTextReaderClass(global);
    RegisterMatrixClass(global);
    RegisterVectorClasses(global);
}

} // namespace Tarnwell3D
