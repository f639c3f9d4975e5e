// CVector2D: a plain value of two singles (x, y), passed and copied by value. Any thread.
#pragma once

namespace Tarnwell3D
{

class CVector2D
{
public:
    CVector2D() = default;
    CVector2D(float x_, float y_) : x(x_), y(y_) {}

    bool operator==(const CVector2D& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CVector2D& other) const { return !(*this == other); }

    float x = 0.0f;
    float y = 0.0f;
};

} // namespace Tarnwell3D
