// CVector3D: a plain value of three singles (x, y, z), passed and copied by value, with the few
// operations positions and velocities need. Any thread.
#pragma once

#include <cmath>

namespace Tarnwell3D
{

class CVector3D
{
public:
    CVector3D() = default;
    CVector3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    bool operator==(const CVector3D& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const CVector3D& other) const { return !(*this == other); }

    CVector3D operator+(const CVector3D& other) const { return {x + other.x, y + other.y, z + other.z}; }
    CVector3D operator-(const CVector3D& other) const { return {x - other.x, y - other.y, z - other.z}; }
    CVector3D operator*(float scale) const { return {x * scale, y * scale, z * scale}; }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // False when any component is NaN or infinite: such a value poisons every distance test.
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline float Distance(const CVector3D& a, const CVector3D& b)
{
    return (a - b).Length();
}

} // namespace Tarnwell3D
