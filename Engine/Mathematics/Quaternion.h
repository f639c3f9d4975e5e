// CQuaternion: a rotation as (w, x, y, z), built from the rotation rows of a CMatrix4x4 and turned
// into the Euler angles that entities report. A plain value; any thread.
#pragma once

#include <algorithm>
#include <cmath>

#include "Engine/Mathematics/Matrix4x4.h"
#include "Engine/Mathematics/Vector3D.h"

namespace Tarnwell3D
{

class CQuaternion
{
public:
    CQuaternion() = default;
    CQuaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    // From rows 0-2 of the matrix, by the largest diagonal term so the square root never sees a
    // small or negative value.
    static CQuaternion FromMatrix(const CMatrix4x4& matrix)
    {
        const auto& m = matrix.m;
        const float trace = m[0][0] + m[1][1] + m[2][2];
        if (trace > 0.0f)
        {
            const float s = std::sqrt(trace + 1.0f) * 2.0f;
            return {0.25f * s, (m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s};
        }
        if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
        {
            const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
            return {(m[1][2] - m[2][1]) / s, 0.25f * s, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s};
        }
        if (m[1][1] > m[2][2])
        {
            const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
            return {(m[2][0] - m[0][2]) / s, (m[1][0] + m[0][1]) / s, 0.25f * s, (m[2][1] + m[1][2]) / s};
        }
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        return {(m[0][1] - m[1][0]) / s, (m[2][0] + m[0][2]) / s, (m[2][1] + m[1][2]) / s, 0.25f * s};
    }

    // Euler angles in radians; the middle one is clamped to +-pi/2 at the poles.
    CVector3D ToEuler() const
    {
        const float sinY = std::clamp(2.0f * (w * y - z * x), -1.0f, 1.0f);
        return {std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)), std::asin(sinY),
                std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z))};
    }

    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

} // namespace Tarnwell3D
