// The small vector and transform arithmetic of the 3D board. A Transform3D is
// a rotation (three rows of three floats, possibly scaled) and a translation:
// a point p goes to R p + t. Scene objects keep a local and a world transform;
// the camera's transform takes camera space (x right, y up, z into the
// picture) to the world. Mat4 is the column-major 4x4 form the GL backend
// loads. Standard library only.
#pragma once

#include <array>
#include <cstdint>

namespace qv::r3d {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

void Vec3Clear(Vec3& v);
void Vec3Set(Vec3& v, float x, float y, float z);
void Vec3Copy(Vec3& dst, const Vec3& src);
void Vec3Scale(Vec3& dst, const Vec3& src, float k);
void Vec3Add(Vec3& dst, const Vec3& a, const Vec3& b);
void Vec3Sub(Vec3& dst, const Vec3& a, const Vec3& b);
void Vec3Lerp(Vec3& dst, const Vec3& a, const Vec3& b, float t);
float LerpF(float a, float b, float t);
float Dot(const Vec3& a, const Vec3& b);
Vec3 VectorialProduct(const Vec3& a, const Vec3& b);
// Scales v to length 1; a zero vector stays zero.
void Normalize(Vec3& v);

// A quick square root from the float's bits, within a few per cent.
float FastSqrt(float x);
// The low byte of the nearest integer (257.2 gives 1).
std::uint8_t RoundToByte(float x);
std::uint32_t ByteSwap32(std::uint32_t x);
// The C library's functions on floats: computed in double, returned as float.
float SqrtF(float x);
float SinF(float x);
float CosF(float x);
float TanF(float x);
float AtanF(float x);
float FloorF(float x);
float AbsF(float x);

// The 3D engine's random generator (GUI thread only, as the engine is):
// RandomSeed starts a sequence again, Random32 gives its next 32 bits.
void RandomSeed(std::uint32_t seed);
std::uint32_t Random32();
// lo + (hi - lo) * Random32 / 2^32: a float in [lo, hi) (lo when hi <= lo).
float EngineRandomFloat(float lo, float hi);
// Random32 / 2^32 * n truncated: an integer in [0, n) (0 when n <= 0).
int EngineRandomBelow(int n);
// 0xRRGGBBAA to four floats, each divided by 255 when normalise is set.
void ColorToVector4(std::uint32_t colour, float out[4], bool normalise);

struct Transform3D {
  std::array<std::array<float, 3>, 3> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec3 t;
  static Transform3D Identity() { return {}; }
  // Rotation from Euler angles: about x, then y, then z (radians).
  void SetRotation(float ax, float ay, float az);
  // The inverse of a rotation-and-translation (no scale).
  Transform3D Inverse() const;
};

void TransformPoint(Vec3& out, const Transform3D& m, const Vec3& p);
void InverseTransformPoint(Vec3& out, const Transform3D& m, const Vec3& p);
void RotateVector(Vec3& out, const Transform3D& m, const Vec3& v);
void InverseRotateVector(Vec3& out, const Transform3D& m, const Vec3& v);
// out = b after a: a point goes through a first (a local transform and its
// parent's world transform give the world transform).
void TransformCompose(Transform3D& out, const Transform3D& a, const Transform3D& b);
// out = the inverse of b after a (a world transform and a parent's world
// transform give the local one).
void TransformComposeInverse(Transform3D& out, const Transform3D& a, const Transform3D& b);
// The camera orientation that looks along direction with up as near to
// straight up as it can: columns right, up and forward, left-handed.
Transform3D LookAlong(const Vec3& position, const Vec3& direction, const Vec3& up);

using Mat4 = std::array<float, 16>;  // column-major
Mat4 Mat4Identity();
Mat4 Mat4Multiply(const Mat4& a, const Mat4& b);
// False (out unchanged) for a singular matrix.
bool Mat4Inverse(const Mat4& m, Mat4& out);
std::array<float, 4> Mat4Apply(const Mat4& m, const std::array<float, 4>& v);
// The world transform as a model matrix, and the camera's as a view matrix.
Mat4 ModelMatrix(const Transform3D& m);
Mat4 ViewMatrix(const Transform3D& camera);
// Left-handed perspective, depth -1..1, with the picture centre moved to
// (centreX, centreY) in normalised device coordinates.
Mat4 PerspectiveMatrix(float tanHalfFov, float aspect, float zNear, float zFar, float centreX,
                       float centreY);

}  // namespace qv::r3d
