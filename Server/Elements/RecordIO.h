// Helpers shared by the element records: matrices and vectors as little-endian singles, and the
// refusal of values from the wire that are NaN or infinite (they would poison every distance
// test and every client that receives them). Free functions; any thread.
#pragma once

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Mathematics/Matrix4x4.h"

inline bool WriteMatrix(Tarnwell3D::CBinaryWriter& writer, const Tarnwell3D::CMatrix4x4& matrix)
{
    return writer.WriteSingle(&matrix.m[0][0], 16);
}

// False on a short stream or a value that is not a finite number.
inline bool ReadFiniteMatrix(Tarnwell3D::CBinaryReader& reader, Tarnwell3D::CMatrix4x4& matrix)
{
    Tarnwell3D::CMatrix4x4 read;
    if (!reader.ReadSingle(&read.m[0][0], 16) || !read.IsFinite())
        return false;
    matrix = read;
    return true;
}

inline bool ReadFiniteVector(Tarnwell3D::CBinaryReader& reader, Tarnwell3D::CVector3D& vector)
{
    Tarnwell3D::CVector3D read;
    if (!reader.ReadVector3D(&read) || !read.IsFinite())
        return false;
    vector = read;
    return true;
}

inline bool ReadFiniteSingle(Tarnwell3D::CBinaryReader& reader, float& value)
{
    float read;
    if (!reader.ReadSingle(&read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}
