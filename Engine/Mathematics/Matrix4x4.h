// CMatrix4x4: a plain value of sixteen singles, row-major (m[row][column], m11 is m[0][0]); a
// point is transformed as the row vector (x, y, z, 1) times the matrix. A new matrix is all
// zeros. Entities keep their rotation in rows 0-2 and their position in row 3. Copied by value;
// any thread.
#pragma once

#include <cmath>

#include "Engine/Mathematics/Vector3D.h"

namespace Tarnwell3D
{

class CMatrix4x4
{
public:
    static CMatrix4x4 Identity()
    {
        CMatrix4x4 result;
        for (int i = 0; i < 4; ++i)
            result.m[i][i] = 1.0f;
        return result;
    }

    bool operator==(const CMatrix4x4& other) const
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                if (m[row][column] != other.m[row][column])
                    return false;
        return true;
    }
    bool operator!=(const CMatrix4x4& other) const { return !(*this == other); }

    // Row-vector product: this applied first, then other.
    CMatrix4x4 operator*(const CMatrix4x4& other) const
    {
        CMatrix4x4 result;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                for (int k = 0; k < 4; ++k)
                    result.m[row][column] += m[row][k] * other.m[k][column];
        return result;
    }

    CVector3D GetPosition() const { return {m[3][0], m[3][1], m[3][2]}; }
    void SetPosition(const CVector3D& position)
    {
        m[3][0] = position.x;
        m[3][1] = position.y;
        m[3][2] = position.z;
        m[3][3] = 1.0f;
    }

    // Rows 0-2 become a rotation of heading radians about the vertical axis; row 3 stays.
    void SetHeading(float heading)
    {
        const float c = std::cos(heading);
        const float s = std::sin(heading);
        SetRotationRows({c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f});
    }
    float GetHeading() const { return std::atan2(m[0][1], m[0][0]); }

    // Rows 0-2 become Rx * Ry * Rz (row vectors) of the Euler angles in radians; row 3 stays.
    void SetRotation(const CVector3D& angles)
    {
        CMatrix4x4 x = Identity(), y = Identity(), z = Identity();
        const float cx = std::cos(angles.x), sx = std::sin(angles.x);
        const float cy = std::cos(angles.y), sy = std::sin(angles.y);
        const float cz = std::cos(angles.z), sz = std::sin(angles.z);
        x.m[1][1] = cx, x.m[1][2] = sx, x.m[2][1] = -sx, x.m[2][2] = cx;
        y.m[0][0] = cy, y.m[0][2] = -sy, y.m[2][0] = sy, y.m[2][2] = cy;
        z.m[0][0] = cz, z.m[0][1] = sz, z.m[1][0] = -sz, z.m[1][1] = cz;
        const CMatrix4x4 rotation = x * y * z;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                m[row][column] = rotation.m[row][column];
    }

    // True when every element is a finite number.
    bool IsFinite() const
    {
        for (const auto& row : m)
            for (float value : row)
                if (!std::isfinite(value))
                    return false;
        return true;
    }

    float m[4][4] = {};

private:
    void SetRotationRows(const CVector3D& row0, const CVector3D& row1, const CVector3D& row2)
    {
        const CVector3D* rows[3] = {&row0, &row1, &row2};
        for (int row = 0; row < 3; ++row)
        {
            m[row][0] = rows[row]->x;
            m[row][1] = rows[row]->y;
            m[row][2] = rows[row]->z;
            m[row][3] = 0.0f;
        }
    }
};

} // namespace Tarnwell3D
