// The script classes "Vec2" and "Vec3": two or three singles that cross every script boundary
// by value, with the vector arithmetic scripts need. The members both classes share are written
// once over the vector type. Each function receives its class as its user pointer.
#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionCalls.h"
#include "Scripting/Library.h"

namespace Tarnwell3D
{

namespace
{
// The longest text the to-string handlers make; a longer one is refused.
constexpr size_t kMaxVectorText = 127;

// ---- The arithmetic shared by both kinds: a * sa + b * sb, the dot product, and access ----
CVector2D Combine(const CVector2D& a, float sa, const CVector2D& b, float sb)
{
    // Gives a * sa + b * sb per component; for example a = (2, 0), b = (0, 4) with sa = sb = 0.5
    // gives (1, 2).
    return {a.x * sa + b.x * sb, a.y * sa + b.y * sb};
}
CVector3D Combine(const CVector3D& a, float sa, const CVector3D& b, float sb)
{
    return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb};
}
float Dot(const CVector2D& a, const CVector2D& b)
{
    return a.x * b.x + a.y * b.y;
}
float Dot(const CVector3D& a, const CVector3D& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Works for both kinds through the matching Dot; (3, 4) gives sqrt(25) = 5.
template <typename V> float Length(const V& v)
{
    return std::sqrt(Dot(v, v));
}
// These overloads let the templates below reach the state's 2D or 3D check and return by the
// vector type alone.
bool CheckVector(CNativeState* pState, size_t Index, CVector2D& Value)
{
    return pState->CheckVector2D(Index, Value);
}
bool CheckVector(CNativeState* pState, size_t Index, CVector3D& Value)
{
    return pState->CheckVector3D(Index, Value);
}
void ReturnVector(CNativeState* pState, const CVector2D& Value)
{
    pState->ReturnVector2D(Value);
}
void ReturnVector(CNativeState* pState, const CVector3D& Value)
{
    pState->ReturnVector3D(Value);
}
// snprintf gives the length the full text would have; (1, 2.5) prints as "X: 1.000 Y: 2.500", 18
// characters.
int FormatVector(char* pszText, size_t Size, const CVector2D& v)
{
    return snprintf(pszText, Size, "X: %.3f Y: %.3f", v.x, v.y);
}
int FormatVector(char* pszText, size_t Size, const CVector3D& v)
{
    return snprintf(pszText, Size, "X: %.3f Y: %.3f Z: %.3f", v.x, v.y, v.z);
}

// The pointer goes into the held instance, so setters and normalise change the script's object in
// place.
template <typename V> bool GetThisVector(CNativeState* pState, void* pUser, V** ppVector)
{
    CValueObject<V>* pHolder = nullptr;
    if (!pState->GetThisAs(static_cast<ReflectedClass*>(pUser), &pHolder))
        return false;
    *ppVector = &pHolder->m_Value;
    return true;
}

// The new instance is stamped with the class from the user pointer; Adopt drops the creation
// reference on return.
template <typename V> void ReturnNewInstance(CNativeState* pState, void* pUser, const V& Value)
{
    Strong<CValueObject<V>> pVector = Strong<CValueObject<V>>::Adopt(new CValueObject<V>(Value));
    pVector->SetReflectedClass(static_cast<ReflectedClass*>(pUser));
    pState->ReturnObject(pVector.Get());
}

// ---- Members of both classes ----
template <typename V> bool FunctionVectorConstruct(CNativeState* pState, int, void* pUser)
{
    float Components[3] = {0.0f, 0.0f, 0.0f};
    // The component count comes from the type's size, 2 for CVector2D and 3 for CVector3D; a null
    // argument leaves its component at 0, so Vec3(1, null, 2) gives (1, 0, 2).
    constexpr size_t kCount = sizeof(V) / sizeof(float);
    for (size_t i = 0; i < kCount; ++i)
        if (!pState->IsNull(i) && !pState->CheckNumber(i, Components[i]))
            return false;
    V Value;
    Value.x = Components[0];
    Value.y = Components[1];
    // if constexpr keeps Vec2 code from naming a z member.
    if constexpr (kCount == 3)
        Value.z = Components[2];
    ReturnNewInstance(pState, pUser, Value);
    return true;
}

template <typename V> bool FunctionVectorClone(CNativeState* pState, int, void* pUser)
{
    V* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    ReturnNewInstance(pState, pUser, *pVector);
    return true;
}

template <typename V> bool FunctionVectorToString(CNativeState* pState, int, void* pUser)
{
    V* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    char szText[kMaxVectorText + 1];
    const int Length = FormatVector(szText, sizeof(szText), *pVector);
    // A negative length is a formatting failure, and one above 127 means snprintf cut the text;
    // both give an error instead of a partial string.
    if (Length < 0 || static_cast<size_t>(Length) > kMaxVectorText)
        return pState->Error("Unable to generate the string");
    pState->ReturnString(szText, static_cast<size_t>(Length));
    return true;
}

// The x, y and z properties.
template <typename V, float V::*Component> bool FunctionVectorGetComponent(CNativeState* pState, int, void* pUser)
{
    V* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    // The component is a pointer to member fixed at registration (&V::x, &V::y or &V::z).
    pState->ReturnNumber(pVector->*Component);
    return true;
}

template <typename V, float V::*Component> bool FunctionVectorSetComponent(CNativeState* pState, int, void* pUser)
{
    V* pVector = nullptr;
    float Value = 0.0f;
    if (!GetThisVector(pState, pUser, &pVector) || !pState->CheckNumber(0, Value))
        return false;
    pVector->*Component = Value;
    return true;
}

template <typename V> bool FunctionVectorAddPolar(CNativeState* pState, int, void* pUser)
{
    V* pVector = nullptr;
    float Distance = 0.0f, Angle = 0.0f;
    if (!GetThisVector(pState, pUser, &pVector) || !pState->CheckNumber(0, Distance) || !pState->CheckNumber(1, Angle))
        return false;
    // Works on a copy and returns a new vector, leaving this unchanged; only x and y move, so a
    // Vec3 keeps its z. From (0, 0), distance 2 and angle 0 give (2, 0).
    V Result = *pVector;
    Result.x += Distance * std::cos(Angle);
    Result.y += Distance * std::sin(Angle);
    ReturnVector(pState, Result);
    return true;
}

// interpolate, extrapolate and their spherical forms: this towards b by t, with t clamped to
// [-1, 1] for the interpolations.
template <typename V, bool Clamp, bool Spherical> bool FunctionVectorBlend(CNativeState* pState, int, void* pUser)
{
    V* pVector = nullptr;
    V Target;
    float t = 0.0f;
    if (!GetThisVector(pState, pUser, &pVector) || !CheckVector(pState, 0, Target) || !pState->CheckNumber(1, t))
        return false;
    // Only the interpolations clamp; extrapolate from (0, 0) towards (1, 1) with t = 2 gives
    // Combine(From, -1, Target, 2) = (2, 2).
    if (Clamp)
        t = std::clamp(t, -1.0f, 1.0f);
    const V& From = *pVector;
    // Linear case: From * (1 - t) + Target * t.
    if (!Spherical)
    {
        ReturnVector(pState, Combine(From, 1.0f - t, Target, t));
        return true;
    }
    // The component of the target at right angles to this vector gives the plane of the arc.
    const float Cosine = std::clamp(Dot(From, Target), -1.0f, 1.0f);
    // The clamp keeps acos defined; Cosine equals the cosine of the angle between the vectors only
    // when both have unit length.
    const float Theta = std::acos(Cosine);
    // Ortho is Target minus its part along From, scaled to unit length when it is non-zero; when
    // it is zero the result is From * cos(Theta * t). From (1, 0) and Target (0, 1) with t = 0.5
    // give Cosine 0, Theta pi/2 and about (0.707, 0.707).
    V Ortho = Combine(Target, 1.0f, From, -Cosine);
    const float OrthoLength = Length(Ortho);
    if (OrthoLength > 0.0f)
        Ortho = Combine(Ortho, 1.0f / OrthoLength, Ortho, 0.0f);
    ReturnVector(pState, Combine(From, std::cos(Theta * t), Ortho, std::sin(Theta * t)));
    return true;
}

// ---- Vec2 only ----
bool FunctionVector2CartesianToPolar(CNativeState* pState, int, void* pUser)
{
    CVector2D* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    // The result packs (length, angle) into a Vec2; (0, 2) gives (2, pi/2).
    pState->ReturnVector2D({Length(*pVector), std::atan2(pVector->y, pVector->x)});
    return true;
}

// ---- Vec3 only ----
bool FunctionVector3GetLength(CNativeState* pState, int, void* pUser)
{
    CVector3D* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    // Uses CVector3D's own Length, not the template above.
    pState->ReturnNumber(pVector->Length());
    return true;
}

bool FunctionVector3GetSquaredLength(CNativeState* pState, int, void* pUser)
{
    CVector3D* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    pState->ReturnNumber(pVector->LengthSquared());
    return true;
}

// The methods of Vec3 that take one vector and give a number.
template <float (*Measure)(const CVector3D&, const CVector3D&)>
bool FunctionVector3Measure(CNativeState* pState, int, void* pUser)
{
    // Measure is the function chosen at registration: distance, squared distance, dot or absolute
    // dot.
    CVector3D* pVector = nullptr;
    CVector3D Other;
    if (!GetThisVector(pState, pUser, &pVector) || !pState->CheckVector3D(0, Other))
        return false;
    pState->ReturnNumber(Measure(*pVector, Other));
    return true;
}

float DistanceTo(const CVector3D& a, const CVector3D& b)
{
    return (b - a).Length();
}
float SquaredDistanceTo(const CVector3D& a, const CVector3D& b)
{
    return (b - a).LengthSquared();
}
float AbsDot(const CVector3D& a, const CVector3D& b)
{
    // Sums the absolute products rather than taking the absolute dot product: (1, -1, 0) with (1,
    // 1, 0) gives 2, while the dot product is 0.
    return std::fabs(a.x * b.x) + std::fabs(a.y * b.y) + std::fabs(a.z * b.z);
}
float Dot3(const CVector3D& a, const CVector3D& b)
{
    return Dot(a, b);
}

// The methods of Vec3 that take one vector and give a vector.
template <CVector3D (*Make)(const CVector3D&, const CVector3D&)>
bool FunctionVector3Combine(CNativeState* pState, int, void* pUser)
{
    CVector3D* pVector = nullptr;
    CVector3D Other;
    if (!GetThisVector(pState, pUser, &pVector) || !pState->CheckVector3D(0, Other))
        return false;
    pState->ReturnVector3D(Make(*pVector, Other));
    return true;
}

CVector3D CrossProduct(const CVector3D& a, const CVector3D& b)
{
    // For example, (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1).
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
CVector3D MidPoint(const CVector3D& a, const CVector3D& b)
{
    return Combine(a, 0.5f, b, 0.5f);
}

// Normalises this instance in place and returns its old length; a zero vector stays as it is, and
// the call returns 0.
bool FunctionVector3Normalise(CNativeState* pState, int, void* pUser)
{
    CVector3D* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    const float OldLength = pVector->Length();
    if (OldLength > 0.0f)
        *pVector = *pVector * (1.0f / OldLength);
    pState->ReturnNumber(OldLength);
    return true;
}

bool FunctionVector3AddSpherical(CNativeState* pState, int, void* pUser)
{
    CVector3D* pVector = nullptr;
    float Radius = 0.0f, Polar = 0.0f, Azimuth = 0.0f;
    if (!GetThisVector(pState, pUser, &pVector) || !pState->CheckNumber(0, Radius) || !pState->CheckNumber(1, Polar) ||
        !pState->CheckNumber(2, Azimuth))
        return false;
    // Returns a new vector; the polar angle is measured from +z and the azimuth in the xy plane,
    // so radius 1, polar pi/2 and azimuth 0 add (1, 0, 0).
    pState->ReturnVector3D(*pVector + CVector3D(Radius * std::sin(Polar) * std::cos(Azimuth),
                                                Radius * std::sin(Polar) * std::sin(Azimuth),
                                                Radius * std::cos(Polar)));
    return true;
}

bool FunctionVector3CartesianToPolar(CNativeState* pState, int, void* pUser)
{
    CVector3D* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    // Cylindrical form (xy distance, angle, z): (3, 4, 5) gives (5, about 0.927, 5).
    pState->ReturnVector3D({std::hypot(pVector->x, pVector->y), std::atan2(pVector->y, pVector->x), pVector->z});
    return true;
}

bool FunctionVector3CartesianToSpherical(CNativeState* pState, int, void* pUser)
{
    CVector3D* pVector = nullptr;
    if (!GetThisVector(pState, pUser, &pVector))
        return false;
    const float Radius = pVector->Length();
    // The zero vector has no direction: its angles read as 0 rather than NaN.
    const float Polar = Radius > 0.0f ? std::acos(std::clamp(pVector->z / Radius, -1.0f, 1.0f)) : 0.0f;
    // The result is (radius, polar, azimuth); (0, 0, 2) gives (2, 0, 0).
    pState->ReturnVector3D({Radius, Polar, std::atan2(pVector->y, pVector->x)});
    return true;
}

// The members both classes have.
template <typename V> void RegisterSharedMembers(ReflectedClass* pClass, const char* pszVectorMask)
{
    // The mask names only this; the components are read inside the function, where a null one
    // becomes 0.
    pClass->RegisterConstructor("t", FunctionVectorConstruct<V>, pClass);
    pClass->RegisterClone(FunctionVectorClone<V>, pClass);
    pClass->RegisterToString(FunctionVectorToString<V>, pClass);
    pClass->AddProperty(pClass, "x", ARGUMENT_FLOAT, FunctionVectorGetComponent<V, &V::x>,
                        FunctionVectorSetComponent<V, &V::x>);
    pClass->AddProperty(pClass, "y", ARGUMENT_FLOAT, FunctionVectorGetComponent<V, &V::y>,
                        FunctionVectorSetComponent<V, &V::y>);
    pClass->RegisterFunction("addPolar", "tff", FunctionVectorAddPolar<V>, pClass);
    // The mask is "t", the vector letter given by the caller, then "f", e.g. "tvf" for Vec3.
    const std::string Mask = std::string("t") + pszVectorMask + "f";
    pClass->RegisterFunction("interpolate", Mask.c_str(), FunctionVectorBlend<V, true, false>, pClass);
    pClass->RegisterFunction("extrapolate", Mask.c_str(), FunctionVectorBlend<V, false, false>, pClass);
    pClass->RegisterFunction("sphericalInterpolate", Mask.c_str(), FunctionVectorBlend<V, true, true>, pClass);
    pClass->RegisterFunction("sphericalExtrapolate", Mask.c_str(), FunctionVectorBlend<V, false, true>, pClass);
}
} // namespace

void RegisterVectorClasses(ReflectedNamespace* global)
{
    ReflectedClass* vec2 = global->NewClass("Vec2");
    // Vec2 passes "z" as its vector letter for the blend masks.
    RegisterSharedMembers<CVector2D>(vec2, "z");
    vec2->RegisterFunction("cartesianToPolar", "t", FunctionVector2CartesianToPolar, vec2);

    ReflectedClass* vec3 = global->NewClass("Vec3");
    RegisterSharedMembers<CVector3D>(vec3, "v");
    // Only Vec3 gets z, since the shared members cover x and y alone.
    vec3->AddProperty(vec3, "z", ARGUMENT_FLOAT, FunctionVectorGetComponent<CVector3D, &CVector3D::z>,
                      FunctionVectorSetComponent<CVector3D, &CVector3D::z>);
    // length and squaredLength are registered with a getter and no setter.
    vec3->AddProperty(vec3, "length", ARGUMENT_FLOAT, FunctionVector3GetLength);
    vec3->AddProperty(vec3, "squaredLength", ARGUMENT_FLOAT, FunctionVector3GetSquaredLength);
    vec3->RegisterFunction("distance", "tv", FunctionVector3Measure<DistanceTo>, vec3);
    vec3->RegisterFunction("squaredDistance", "tv", FunctionVector3Measure<SquaredDistanceTo>, vec3);
    vec3->RegisterFunction("dotProduct", "tv", FunctionVector3Measure<Dot3>, vec3);
    vec3->RegisterFunction("absDotProduct", "tv", FunctionVector3Measure<AbsDot>, vec3);
    vec3->RegisterFunction("normalise", "t", FunctionVector3Normalise, vec3);
    vec3->RegisterFunction("crossProduct", "tv", FunctionVector3Combine<CrossProduct>, vec3);
    vec3->RegisterFunction("midPoint", "tv", FunctionVector3Combine<MidPoint>, vec3);
    vec3->RegisterFunction("addSpherical", "tfff", FunctionVector3AddSpherical, vec3);
    vec3->RegisterFunction("cartesianToPolar", "t", FunctionVector3CartesianToPolar, vec3);
    vec3->RegisterFunction("cartesianToSpherical", "t", FunctionVector3CartesianToSpherical, vec3);
}

} // namespace Tarnwell3D
