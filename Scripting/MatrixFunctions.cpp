// The script class "Matrix4x4": sixteen singles, row-major, points as row vectors (x, y, z, 1)
// times the matrix. Instances cross every script boundary by value (Reflection::ToArgument).
// Each function receives the class as its user pointer.
#include <array>
#include <cmath>
#include <utility>

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionCalls.h"
#include "Scripting/Library.h"

namespace Tarnwell3D
{

namespace
{
// With row vectors, row 1 holds where the y axis goes and row 2 where the z axis goes; at angle 0
// the sine is 0 and the cosine is 1, so the result is the identity.
CMatrix4x4 RotationX(float Angle)
{
    const float c = std::cos(Angle), s = std::sin(Angle);
    CMatrix4x4 Matrix = CMatrix4x4::Identity();
    Matrix.m[1][1] = c;
    Matrix.m[1][2] = s;
    Matrix.m[2][1] = -s;
    Matrix.m[2][2] = c;
    return Matrix;
}

// Same layout about the y axis: the sine entries sit at [0][2] with a minus sign and at [2][0]
// with a plus sign, in the opposite places to RotationX.
CMatrix4x4 RotationY(float Angle)
{
    const float c = std::cos(Angle), s = std::sin(Angle);
    CMatrix4x4 Matrix = CMatrix4x4::Identity();
    Matrix.m[0][0] = c;
    Matrix.m[0][2] = -s;
    Matrix.m[2][0] = s;
    Matrix.m[2][2] = c;
    return Matrix;
}

// About the z axis, only the upper-left 2x2 block changes; rows 2 and 3 stay as in the identity.
CMatrix4x4 RotationZ(float Angle)
{
    const float c = std::cos(Angle), s = std::sin(Angle);
    CMatrix4x4 Matrix = CMatrix4x4::Identity();
    Matrix.m[0][0] = c;
    Matrix.m[0][1] = s;
    Matrix.m[1][0] = -s;
    Matrix.m[1][1] = c;
    return Matrix;
}

// The determinant of the 3x3 matrix left when row r and column c are struck out.
double Minor(const CMatrix4x4& Matrix, int r, int c)
{
    double Sub[3][3];
    // Copies the remaining rows and columns in order into the 3x3 block: i moves on only for rows
    // that are kept, and j only for columns that are kept.
    for (int row = 0, i = 0; row < 4; ++row)
    {
        if (row == r)
            continue;
        for (int column = 0, j = 0; column < 4; ++column)
            if (column != c)
                Sub[i][j++] = Matrix.m[row][column];
        ++i;
    }
    // Expands the 3x3 determinant along its first row.
    return Sub[0][0] * (Sub[1][1] * Sub[2][2] - Sub[1][2] * Sub[2][1]) -
           Sub[0][1] * (Sub[1][0] * Sub[2][2] - Sub[1][2] * Sub[2][0]) +
           Sub[0][2] * (Sub[1][0] * Sub[2][1] - Sub[1][1] * Sub[2][0]);
}

// The inverse by cofactors; false for a singular (or non-finite) matrix.
bool Invert(const CMatrix4x4& Matrix, CMatrix4x4& Inverse)
{
    double Cofactors[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            Cofactors[row][column] = ((row + column) % 2 ? -1.0 : 1.0) * Minor(Matrix, row, column);
    double Determinant = 0.0;
    // The determinant comes from expanding along row 0 with those cofactors; for the identity only
    // [0][0] adds anything, giving 1.
    for (int column = 0; column < 4; ++column)
        Determinant += Matrix.m[0][column] * Cofactors[0][column];
    // Exactly zero, infinite or NaN values fail; a nearly singular matrix still passes and can
    // give very large entries.
    if (Determinant == 0.0 || !std::isfinite(Determinant))
        return false;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            Inverse.m[row][column] = static_cast<float>(Cofactors[column][row] / Determinant);
    return true;
}

bool GetThisMatrix(CNativeState* pState, void* pUser, CMatrix4x4** ppMatrix)
{
    CMatrix4x4Object* pHolder = nullptr;
    // The class is the registered function's user pointer; GetThisAs fails when `this` is not a
    // Matrix4x4 instance.
    if (!pState->GetThisAs(static_cast<ReflectedClass*>(pUser), &pHolder))
        return false;
    *ppMatrix = &pHolder->m_Value;
    return true;
}

// An index argument below Limit; "invalid index" otherwise.
bool CheckIndex(CNativeState* pState, size_t Argument, int32_t Limit, int32_t& Index)
{
    if (!pState->CheckNumber(Argument, Index))
        return false;
    // Either returns true for an index in [0, Limit) or returns what pState->Error gives back for
    // an index out of range.
    return (Index >= 0 && Index < Limit) || pState->Error("invalid index");
}

bool FunctionMatrixConstruct(CNativeState* pState, int, void* pUser)
{
    // The new instance starts as it is built, tagged with the class so that its methods accept it
    // as `this`.
    Strong<CMatrix4x4Object> pMatrix = Strong<CMatrix4x4Object>::Adopt(new CMatrix4x4Object());
    pMatrix->SetReflectedClass(static_cast<ReflectedClass*>(pUser));
    pState->ReturnObject(pMatrix.Get());
    return true;
}

bool FunctionMatrixClone(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    if (!GetThisMatrix(pState, pUser, &pMatrix))
        return false;
    // Copies the sixteen values into a new object, so later changes to either matrix do not affect
    // the other.
    Strong<CMatrix4x4Object> pCopy = Strong<CMatrix4x4Object>::Adopt(new CMatrix4x4Object(*pMatrix));
    pCopy->SetReflectedClass(static_cast<ReflectedClass*>(pUser));
    pState->ReturnObject(pCopy.Get());
    return true;
}

bool FunctionMatrixSetIdentity(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    if (!GetThisMatrix(pState, pUser, &pMatrix))
        return false;
    *pMatrix = CMatrix4x4::Identity();
    return true;
}

bool FunctionMatrixSetTranslate(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    CVector3D Offset;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckVector3D(0, Offset))
        return false;
    *pMatrix = CMatrix4x4::Identity();
    pMatrix->SetPosition(Offset);
    return true;
}

bool FunctionMatrixSetScale(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    CVector3D Scale;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckVector3D(0, Scale))
        return false;
    *pMatrix = CMatrix4x4::Identity();
    pMatrix->m[0][0] = Scale.x;
    pMatrix->m[1][1] = Scale.y;
    pMatrix->m[2][2] = Scale.z;
    return true;
}

// setRotateX, setRotateY and setRotateZ: the rotation about one axis by an angle in radians.
template <CMatrix4x4 (*Rotation)(float)> bool FunctionMatrixSetRotateAxis(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    float Angle = 0.0f;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckNumber(0, Angle))
        return false;
    *pMatrix = Rotation(Angle);
    return true;
}

bool FunctionMatrixSetRotate(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    CVector3D Angles;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckVector3D(0, Angles))
        return false;
    *pMatrix = RotationX(Angles.x) * RotationY(Angles.y) * RotationZ(Angles.z);
    return true;
}

// The product of Product and every matrix argument from index First on, in order.
bool MultiplyArguments(CNativeState* pState, size_t First, CMatrix4x4 Product, CMatrix4x4& Result)
{
    // Multiplies left to right, so each new argument is applied after the product so far when
    // points are row vectors.
    for (size_t i = First; i < pState->GetArgumentCount(); ++i)
    {
        CMatrix4x4 Factor;
        if (!pState->CheckMatrix4x4(i, Factor))
            return false;
        // Stops at the first argument that is not a matrix, and Result is then left unchanged.
        Product = Product * Factor;
    }
    Result = Product;
    return true;
}

bool FunctionMatrixSetMultiply(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    CMatrix4x4 First, Second;
    // The second matrix is checked here so that at least two operands are given; MultiplyArguments
    // reads it again from index 1.
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckMatrix4x4(0, First) ||
        !pState->CheckMatrix4x4(1, Second))
        return false;
    // The product is First times argument 1 times any arguments after it, and it replaces `this`
    // only when every argument checks.
    return MultiplyArguments(pState, 1, First, *pMatrix);
}

bool FunctionMatrixMultiply(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    CMatrix4x4 First;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckMatrix4x4(0, First))
        return false;
    // `this` is the left factor, so a.multiply(b) sets a to a times b, and then times any further
    // arguments.
    return MultiplyArguments(pState, 0, *pMatrix, *pMatrix);
}

bool FunctionMatrixSetInverse(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    CMatrix4x4 Source;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckMatrix4x4(0, Source))
        return false;
    CMatrix4x4 Inverse;
    // The source is an argument, so a.setInverse(a) inverts a in place and a.setInverse(b)
    // overwrites a with the inverse of b.
    if (!Invert(Source, Inverse))
    {
        pState->ReturnNull(); // singular: the matrix stays as it was
        return true;
    }
    *pMatrix = Inverse;
    // A script can test the result, which is true on success and null for a singular source.
    pState->ReturnBoolean(true);
    return true;
}

bool FunctionMatrixTransformCoordinate(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    CVector3D Point;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckVector3D(0, Point))
        return false;
    const CMatrix4x4& m = *pMatrix;
    // Treats the point as (x, y, z, 1): row 3 adds the translation, and column 3 is never read, so
    // no division by w happens.
    pState->ReturnVector3D({Point.x * m.m[0][0] + Point.y * m.m[1][0] + Point.z * m.m[2][0] + m.m[3][0],
                            Point.x * m.m[0][1] + Point.y * m.m[1][1] + Point.z * m.m[2][1] + m.m[3][1],
                            Point.x * m.m[0][2] + Point.y * m.m[1][2] + Point.z * m.m[2][2] + m.m[3][2]});
    return true;
}

bool FunctionMatrixGetElement(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    int32_t Index = 0;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !CheckIndex(pState, 0, 16, Index))
        return false;
    // Row-major index: 6 reads m[1][2], the property m23.
    pState->ReturnNumber(pMatrix->m[Index / 4][Index % 4]);
    return true;
}

bool FunctionMatrixSetElement(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    int32_t Index = 0;
    float Value = 0.0f;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !CheckIndex(pState, 0, 16, Index) || !pState->CheckNumber(1, Value))
        return false;
    pMatrix->m[Index / 4][Index % 4] = Value;
    return true;
}

bool FunctionMatrixGetVector3(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    int32_t Row = 0;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !CheckIndex(pState, 0, 4, Row))
        return false;
    // Returns the first three values of the chosen row; for row 3 this is the translation that
    // setTranslate stores.
    pState->ReturnVector3D({pMatrix->m[Row][0], pMatrix->m[Row][1], pMatrix->m[Row][2]});
    return true;
}

// m11 … m44: one element each, by its row-major index.
template <size_t Index> bool FunctionMatrixGetM(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    if (!GetThisMatrix(pState, pUser, &pMatrix))
        return false;
    pState->ReturnNumber(pMatrix->m[Index / 4][Index % 4]);
    return true;
}

// The setter counterpart of FunctionMatrixGetM: it writes the single value to the element with
// this row-major index.
template <size_t Index> bool FunctionMatrixSetM(CNativeState* pState, int, void* pUser)
{
    CMatrix4x4* pMatrix = nullptr;
    float Value = 0.0f;
    if (!GetThisMatrix(pState, pUser, &pMatrix) || !pState->CheckNumber(0, Value))
        return false;
    pMatrix->m[Index / 4][Index % 4] = Value;
    return true;
}

template <size_t... Index>
constexpr std::array<std::pair<NativeFunction, NativeFunction>, 16> ElementAccessors(std::index_sequence<Index...>)
{
    // Expands the indices 0 to 15 into one getter and setter pair per element, each using its
    // index as a template argument.
    return {std::make_pair(&FunctionMatrixGetM<Index>, &FunctionMatrixSetM<Index>)...};
}
} // namespace

void RegisterMatrixClass(ReflectedNamespace* global)
{
    ReflectedClass* matrix = global->NewClass("Matrix4x4");
    // The class is passed as the user pointer to every function, so each one can create or check
    // instances of it.
    matrix->RegisterConstructor("t", FunctionMatrixConstruct, matrix);
    matrix->RegisterClone(FunctionMatrixClone, matrix);
    matrix->RegisterFunction("setIdentity", "t", FunctionMatrixSetIdentity, matrix);
    matrix->RegisterFunction("setTranslate", "tv", FunctionMatrixSetTranslate, matrix);
    matrix->RegisterFunction("setScale", "tv", FunctionMatrixSetScale, matrix);
    matrix->RegisterFunction("setRotateX", "tf", FunctionMatrixSetRotateAxis<RotationX>, matrix);
    matrix->RegisterFunction("setRotateY", "tf", FunctionMatrixSetRotateAxis<RotationY>, matrix);
    matrix->RegisterFunction("setRotateZ", "tf", FunctionMatrixSetRotateAxis<RotationZ>, matrix);
    matrix->RegisterFunction("setRotate", "tv", FunctionMatrixSetRotate, matrix);
    // "x*" lets any number of further matrices follow the required ones.
    matrix->RegisterFunction("setMultiply", "txx*", FunctionMatrixSetMultiply, matrix);
    matrix->RegisterFunction("multiply", "tx*", FunctionMatrixMultiply, matrix);
    matrix->RegisterFunction("setInverse", "tx", FunctionMatrixSetInverse, matrix);
    matrix->RegisterFunction("transformCoordinate", "tv", FunctionMatrixTransformCoordinate, matrix);
    matrix->RegisterFunction("getElement", "ti", FunctionMatrixGetElement, matrix);
    matrix->RegisterFunction("setElement", "tif", FunctionMatrixSetElement, matrix);
    matrix->RegisterFunction("getVector3", "ti", FunctionMatrixGetVector3, matrix);
    const auto Accessors = ElementAccessors(std::make_index_sequence<16>());
    for (size_t Index = 0; Index < 16; ++Index)
    {
        // Builds names from one-based row and column digits: index 0 gives "m11", 6 gives "m23"
        // and 15 gives "m44".
        const char szName[] = {'m', static_cast<char>('1' + Index / 4), static_cast<char>('1' + Index % 4), '\0'};
        matrix->AddProperty(matrix, szName, ARGUMENT_FLOAT, Accessors[Index].first, Accessors[Index].second);
    }
}

} // namespace Tarnwell3D
