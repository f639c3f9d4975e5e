// CVector3D: a plain value of three singles (x, y, z), passed and copied by value. Any thread.
#pragma once

namespace Tarnwell3D
{

class CVector3D
{
public:
    CVector3D() = default;
    CVector3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    bool operator==(const CVector3D& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const CVector3D& other) const { return !(*this == other); }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

} // namespace Tarnwell3D
