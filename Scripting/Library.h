// The engine's general-purpose script library: the global helpers (toColour, inPoly,
// collectAllGarbage), the "platform" and "sdl" namespaces, the classes Stream, TextReader,
// Matrix4x4, Vec2 and Vec3, and the named constants. The resource manager registers it into the
// facade's reflection tree before anything else; main thread only.
#pragma once

namespace Tarnwell3D
{

class CNativeState;
class CScripting;
class CTextReader;
class ReflectedNamespace;

// Registers the whole library in its documented order.
void RegisterLibrary(CScripting* scripting);

// The parts, each in its own file.
void RegisterGlobalHelpers(CScripting* scripting);
void RegisterPlatformNamespaces(ReflectedNamespace* global);
void RegisterStreamClass(ReflectedNamespace* global);
void RegisterTextReaderClass(ReflectedNamespace* global);
void RegisterMatrixClass(ReflectedNamespace* global);
void RegisterVectorClasses(ReflectedNamespace* global);
void DefineLibraryConstants(CScripting* scripting);

// The next line of the text (at most 1024 bytes; the rest of a longer line is skipped), or null
// at the end: readLine of Stream and of TextReader.
void ReturnTextLine(CNativeState* pState, CTextReader* pReader);

} // namespace Tarnwell3D
