// Basic values of the retained-mode layer: result codes, vectors, colours, matrices and the
// numeric constants (render quality bits, light types, LookAt constraints) callers pass around.
// Coordinates are left-handed with y up; points are row vectors multiplied as v * M.
#pragma once

#include <array>
#include <cstdint>

namespace rm {

// HRESULT-style result codes with the published retained-mode values (facility 0x876).
using Result = std::uint32_t;
inline constexpr Result OK = 0;
inline constexpr Result ERR_BADOBJECT = 0x8876030D;    // a required object is missing or not usable
inline constexpr Result ERR_BADTYPE = 0x8876030E;
inline constexpr Result ERR_BADALLOC = 0x8876030F;     // out of memory
inline constexpr Result ERR_FACEUSED = 0x88760310;     // the face already belongs to a mesh
inline constexpr Result ERR_NOTFOUND = 0x88760311;     // object not in the list it was looked for in
inline constexpr Result ERR_NOTDONEYET = 0x88760312;   // not implemented by this layer
inline constexpr Result ERR_FILENOTFOUND = 0x88760313;
inline constexpr Result ERR_BADFILE = 0x88760314;      // a file that cannot be read as what it claims
inline constexpr Result ERR_BADDEVICE = 0x88760315;    // no usable rendering device
inline constexpr Result ERR_BADVALUE = 0x88760316;     // an argument out of range
inline constexpr Result ERR_UNABLETOEXECUTE = 0x88760319;

inline constexpr bool Succeeded(Result r) { return r == OK; }
inline constexpr bool Failed(Result r) { return r != OK; }

struct Vector {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const Vector&, const Vector&) = default;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Box {
    Vector min, max;
};

// 4x4 matrix for row vectors: the last row holds the translation.
struct Matrix {
    std::array<std::array<float, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

// Colours are 32-bit ARGB values: alpha in the top byte, then red, green, blue.
using Color = std::uint32_t;

// Vector helpers, the retained-mode helper functions' roles.
Vector VectorAdd(const Vector& a, const Vector& b);
Vector VectorSubtract(const Vector& a, const Vector& b);
Vector VectorScale(const Vector& v, float factor);
float VectorDotProduct(const Vector& a, const Vector& b);
Vector VectorCrossProduct(const Vector& a, const Vector& b);
float VectorModulus(const Vector& v);
// Unit vector in the direction of v; v itself when it has no length.
Vector VectorNormalize(const Vector& v);
// v turned about `axis` by `theta` radians, returned as a unit vector. Turning (0, 0, 1) about
// (0, 1, 0) by a positive angle moves it towards +x: the same sense as a frame's rotation.
Vector VectorRotate(const Vector& v, const Vector& axis, float theta);

Color CreateColorRGB(float red, float green, float blue);              // alpha 255
Color CreateColorRGBA(float red, float green, float blue, float alpha); // components 0..1, clamped
float ColorGetRed(Color c);
float ColorGetGreen(Color c);
float ColorGetBlue(Color c);
float ColorGetAlpha(Color c);

// Matrix helpers for row vectors.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b); // apply a, then b
Vector TransformPoint(const Vector& p, const Matrix& m);
Vector TransformDirection(const Vector& d, const Matrix& m); // ignores the translation
// Inverse of a rigid transform (orthonormal rotation rows plus translation).
Matrix RigidInverse(const Matrix& m);

// Render quality: shade (low bits), lighting and fill, combined by OR. The renderer draws fill
// 0x40 as lines, fill 0 as points and any other fill (0x80, or 0x100 as in 264) as solid faces;
// the lighting bit 0x08 turns lighting on; shade 0 uses face normals, others vertex normals.
enum : std::uint32_t {
    SHADE_FLAT = 0,
    SHADE_GOURAUD = 1,
    SHADE_PHONG = 2,
    SHADE_MASK = 7,
    LIGHT_OFF = 0,
    LIGHT_ON = 8,
    LIGHT_MASK = 0x38,
    FILL_POINTS = 0,
    FILL_WIREFRAME = 0x40,
    FILL_SOLID = 0x80,
    FILL_MASK = 0x1C0,
    RENDER_WIREFRAME = FILL_WIREFRAME | LIGHT_OFF | SHADE_FLAT, // 64
    RENDER_UNLITFLAT = FILL_SOLID | LIGHT_OFF | SHADE_FLAT,     // 128
    RENDER_FLAT = FILL_SOLID | LIGHT_ON | SHADE_FLAT,           // 136
    RENDER_GOURAUD = FILL_SOLID | LIGHT_ON | SHADE_GOURAUD,     // 137, the default of new meshes
};
using Quality = std::uint32_t;

enum class LightType : int { Ambient = 0, Point = 1, Spot = 2, Directional = 3, ParallelPoint = 4 };

// LookAt constraints: the axis about which the frame does not turn.
enum : int { CONSTRAIN_Z = 0, CONSTRAIN_Y = 1, CONSTRAIN_X = 2 };

// Colour models of a device search.
enum : std::uint32_t { COLOR_MONO = 1, COLOR_RGB = 2 };

// Viewport clear flags.
enum : std::uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_DIRTYRECTS = 4, CLEAR_ALL = 7 };

// Device render modes (bits).
enum : std::uint32_t { RENDERMODE_BLENDEDTRANSPARENCY = 1, RENDERMODE_SORTEDTRANSPARENCY = 2 };

} // namespace rm
