/*
 * Implements the vector, colour and matrix helpers as free functions on plain values, with no
 * shared state. Dot products, lengths, rotations and matrix products add up in double and round to
 * float once at the end. Colours pack clamped 0..1 components into ARGB bytes. Matrices treat
 * points as row vectors, so the last row carries the translation.
 */
#include "platform/rm/Types.h"

#include <algorithm>
#include <cmath>

namespace rm {

Vector VectorAdd(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector VectorSubtract(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector VectorScale(const Vector& v, float f) { return {v.x * f, v.y * f, v.z * f}; }

float VectorDotProduct(const Vector& a, const Vector& b)
{
    return static_cast<float>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

Vector VectorCrossProduct(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float VectorModulus(const Vector& v)
{
    return static_cast<float>(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}

Vector VectorNormalize(const Vector& v)
{
    const float length = VectorModulus(v);
    // A zero vector would divide by zero, so it is returned unchanged: normalizing (0, 0, 0) gives
    // (0, 0, 0).
    return length > 0 ? VectorScale(v, 1.0f / length) : v;
}

Vector VectorRotate(const Vector& v, const Vector& axis, float theta)
{
    // Rodrigues' formula: v cos + (n x v) sin + n (n . v)(1 - cos).
    const Vector n = VectorNormalize(axis);
    const double c = std::cos(theta), s = std::sin(theta);
    const Vector nxv = VectorCrossProduct(n, v);
    const double d = double(n.x) * v.x + double(n.y) * v.y + double(n.z) * v.z;
    const Vector r{static_cast<float>(v.x * c + nxv.x * s + n.x * d * (1 - c)),
                   static_cast<float>(v.y * c + nxv.y * s + n.y * d * (1 - c)),
                   static_cast<float>(v.z * c + nxv.z * s + n.z * d * (1 - c))};
    // The result is always scaled to unit length, even when v was not: rotating (0, 0, 2) about y
    // gives a vector of length 1.
    return VectorNormalize(r);
}

namespace {
std::uint32_t ColorByte(float f)
{
    // Scales, then truncates: 0.5 becomes 127 (127.5 cut down) and 1.0 becomes 255. Inputs below 0
    // or above 1 are clamped first.
    return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f);
}
} // namespace

Color CreateColorRGB(float r, float g, float b) { return CreateColorRGBA(r, g, b, 1.0f); }

Color CreateColorRGBA(float r, float g, float b, float a)
{
    return (ColorByte(a) << 24) | (ColorByte(r) << 16) | (ColorByte(g) << 8) | ColorByte(b);
}

float ColorGetRed(Color c) { return ((c >> 16) & 0xFF) / 255.0f; }
float ColorGetGreen(Color c) { return ((c >> 8) & 0xFF) / 255.0f; }
float ColorGetBlue(Color c) { return (c & 0xFF) / 255.0f; }
float ColorGetAlpha(Color c) { return ((c >> 24) & 0xFF) / 255.0f; }

Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.m[i][k]) * b.m[k][j];
            r.m[i][j] = static_cast<float>(sum);
        }
    return r;
}

Vector TransformPoint(const Vector& p, const Matrix& m)
{
    const auto& M = m.m;
    // The fourth row adds the translation. w is taken as 1 and is not divided out.
    return {p.x * M[0][0] + p.y * M[1][0] + p.z * M[2][0] + M[3][0],
            p.x * M[0][1] + p.y * M[1][1] + p.z * M[2][1] + M[3][1],
            p.x * M[0][2] + p.y * M[1][2] + p.z * M[2][2] + M[3][2]};
}

Vector TransformDirection(const Vector& d, const Matrix& m)
{
    const auto& M = m.m;
    return {d.x * M[0][0] + d.y * M[1][0] + d.z * M[2][0],
            d.x * M[0][1] + d.y * M[1][1] + d.z * M[2][1],
            d.x * M[0][2] + d.y * M[1][2] + d.z * M[2][2]};
}

Matrix RigidInverse(const Matrix& m)
{
    Matrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m.m[j][i];
    const Vector t{m.m[3][0], m.m[3][1], m.m[3][2]};
    // The inverse of [R 0; t 1] is [R^T 0; -t R^T 1]. At this point r already holds R^T and an
    // identity last column, so only the translation row is left to fill. This holds only when R is
    // orthonormal.
    const Vector it = TransformDirection(t, r);
    r.m[3][0] = -it.x;
    r.m[3][1] = -it.y;
    r.m[3][2] = -it.z;
    return r;
}

} // namespace rm
