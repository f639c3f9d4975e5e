// CMatrix4x4: a plain value of sixteen singles, row-major (m[row][column], m11 is m[0][0]); a
// point is transformed as the row vector (x, y, z, 1) times the matrix. A new matrix is all
// zeros. Copied by value; any thread.
#pragma once

namespace Tarnwell3D
{

class CMatrix4x4
{
public:
    bool operator==(const CMatrix4x4& other) const
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                if (m[row][column] != other.m[row][column])
                    return false;
        return true;
    }
    bool operator!=(const CMatrix4x4& other) const { return !(*this == other); }

    float m[4][4] = {};
};

} // namespace Tarnwell3D
