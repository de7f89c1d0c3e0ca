#include "render3d/math3d.h"

#include <bit>
#include <cmath>

namespace qv::r3d {

void Vec3Clear(Vec3& v) {
  v = {};
}
void Vec3Set(Vec3& v, float x, float y, float z) {
  v = {x, y, z};
}
void Vec3Copy(Vec3& dst, const Vec3& src) {
  dst = src;
}
void Vec3Scale(Vec3& dst, const Vec3& src, float k) {
  dst = {src.x * k, src.y * k, src.z * k};
}
void Vec3Add(Vec3& dst, const Vec3& a, const Vec3& b) {
  dst = {a.x + b.x, a.y + b.y, a.z + b.z};
}
void Vec3Sub(Vec3& dst, const Vec3& a, const Vec3& b) {
  dst = {a.x - b.x, a.y - b.y, a.z - b.z};
}
void Vec3Lerp(Vec3& dst, const Vec3& a, const Vec3& b, float t) {
  dst = {LerpF(a.x, b.x, t), LerpF(a.y, b.y, t), LerpF(a.z, b.z, t)};
}
float LerpF(float a, float b, float t) {
  return a + (b - a) * t;
}
float Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 VectorialProduct(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
void Normalize(Vec3& v) {
  const float length = std::sqrt(Dot(v, v));
  if (length > 0) Vec3Scale(v, v, 1.0f / length);
}

float FastSqrt(float x) {
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(x) >> 1) + 0x1FBC4B00u);
}

std::uint8_t RoundToByte(float x) {
  // Adding 2^23 leaves the rounded integer in the mantissa's low bits.
  return static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(x + 8388608.0f) & 0xFF);
}

std::uint32_t ByteSwap32(std::uint32_t x) {
  return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

float SqrtF(float x) {
  return static_cast<float>(std::sqrt(static_cast<double>(x)));
}
float SinF(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}
float CosF(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
float TanF(float x) {
  return static_cast<float>(std::tan(static_cast<double>(x)));
}
float AtanF(float x) {
  return static_cast<float>(std::atan(static_cast<double>(x)));
}
float FloorF(float x) {
  return static_cast<float>(std::floor(static_cast<double>(x)));
}
float AbsF(float x) {
  return std::fabs(x);
}

namespace {

// Marsaglia's xorshift: small, fast and good enough for figure variants and
// effect jitter. Its state never becomes zero. Each thread draws its own
// sequence (the scenes are built and drawn on the GUI thread).
thread_local std::uint32_t g_random = 0x9E3779B9u;

}  // namespace

void RandomSeed(std::uint32_t seed) {
  g_random = seed != 0 ? seed : 0x9E3779B9u;
}

std::uint32_t Random32() {
  std::uint32_t x = g_random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  g_random = x;
  return x;
}

float EngineRandomFloat(float lo, float hi) {
  if (!(hi > lo)) return lo;
  const double r = static_cast<double>(Random32()) / 4294967296.0;
  const float value = static_cast<float>(lo + (static_cast<double>(hi) - lo) * r);
  // Rounding to float can reach hi itself, which the range leaves out.
  return value < hi ? value : std::nextafter(hi, lo);
}

int EngineRandomBelow(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(
      (static_cast<std::uint64_t>(Random32()) * static_cast<std::uint32_t>(n)) >> 32);
}

void ColorToVector4(std::uint32_t colour, float out[4], bool normalise) {
  const float scale = normalise ? 1.0f / 255.0f : 1.0f;
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<float>((colour >> (24 - 8 * i)) & 0xFF) * scale;
}

void Transform3D::SetRotation(float ax, float ay, float az) {
  const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  const float cz = std::cos(az), sz = std::sin(az);
  // Rz * Ry * Rx
  r = {{{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
        {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
        {-sy, cy * sx, cy * cx}}};
}

Transform3D Transform3D::Inverse() const {
  Transform3D out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.r[i][j] = r[j][i];
  Vec3 minus;
  RotateVector(minus, out, t);
  out.t = {-minus.x, -minus.y, -minus.z};
  return out;
}

void TransformPoint(Vec3& out, const Transform3D& m, const Vec3& p) {
  Vec3 rotated;
  RotateVector(rotated, m, p);
  Vec3Add(out, rotated, m.t);
}

void InverseTransformPoint(Vec3& out, const Transform3D& m, const Vec3& p) {
  Vec3 d;
  Vec3Sub(d, p, m.t);
  InverseRotateVector(out, m, d);
}

void RotateVector(Vec3& out, const Transform3D& m, const Vec3& v) {
  const Vec3 in = v;
  out = {m.r[0][0] * in.x + m.r[0][1] * in.y + m.r[0][2] * in.z,
         m.r[1][0] * in.x + m.r[1][1] * in.y + m.r[1][2] * in.z,
         m.r[2][0] * in.x + m.r[2][1] * in.y + m.r[2][2] * in.z};
}

void InverseRotateVector(Vec3& out, const Transform3D& m, const Vec3& v) {
  const Vec3 in = v;
  out = {in.x * m.r[0][0] + in.y * m.r[1][0] + in.z * m.r[2][0],
         in.x * m.r[0][1] + in.y * m.r[1][1] + in.z * m.r[2][1],
         in.x * m.r[0][2] + in.y * m.r[1][2] + in.z * m.r[2][2]};
}

void TransformCompose(Transform3D& out, const Transform3D& a, const Transform3D& b) {
  Transform3D result;
  TransformPoint(result.t, b, a.t);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      result.r[i][j] = b.r[i][0] * a.r[0][j] + b.r[i][1] * a.r[1][j] + b.r[i][2] * a.r[2][j];
  out = result;
}

void TransformComposeInverse(Transform3D& out, const Transform3D& a, const Transform3D& b) {
  Transform3D result;
  InverseTransformPoint(result.t, b, a.t);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      result.r[i][j] = b.r[0][i] * a.r[0][j] + b.r[1][i] * a.r[1][j] + b.r[2][i] * a.r[2][j];
  out = result;
}

Transform3D LookAlong(const Vec3& position, const Vec3& direction, const Vec3& up) {
  Vec3 forward = direction;
  Normalize(forward);
  Vec3 right = VectorialProduct(up, forward);
  Normalize(right);
  const Vec3 trueUp = VectorialProduct(forward, right);
  Transform3D m;
  m.r = {{{right.x, trueUp.x, forward.x},
          {right.y, trueUp.y, forward.y},
          {right.z, trueUp.z, forward.z}}};
  m.t = position;
  return m;
}

Mat4 Mat4Identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat4 Mat4Multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  return out;
}

bool Mat4Inverse(const Mat4& m, Mat4& out) {
  // Gauss-Jordan on a row-major copy with partial pivoting.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c ? 1 : 0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-12) return false;
    if (pivot != col)
      for (int c = 0; c < 8; ++c)
        std::swap(a[pivot][c], a[col][c]);
    const double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c)
      a[col][c] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c)
        a[r][c] -= f * a[col][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[c * 4 + r] = static_cast<float>(a[r][c + 4]);
  return true;
}

std::array<float, 4> Mat4Apply(const Mat4& m, const std::array<float, 4>& v) {
  std::array<float, 4> out{};
  for (int r = 0; r < 4; ++r)
    out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
  return out;
}

Mat4 ModelMatrix(const Transform3D& m) {
  return {m.r[0][0], m.r[1][0], m.r[2][0], 0, m.r[0][1], m.r[1][1], m.r[2][1], 0,
          m.r[0][2], m.r[1][2], m.r[2][2], 0, m.t.x,     m.t.y,     m.t.z,     1};
}

Mat4 ViewMatrix(const Transform3D& camera) {
  return ModelMatrix(camera.Inverse());
}

Mat4 PerspectiveMatrix(float tanHalfFov, float aspect, float zNear, float zFar, float centreX,
                       float centreY) {
  Mat4 p{};
  p[0] = 1.0f / (aspect * tanHalfFov);
  p[5] = 1.0f / tanHalfFov;
  // The centre shift is added after the divide by depth, so it rides on w = z.
  p[8] = centreX;
  p[9] = centreY;
  p[10] = (zFar + zNear) / (zFar - zNear);
  p[11] = 1;
  p[14] = -2 * zFar * zNear / (zFar - zNear);
  return p;
}

}  // namespace qv::r3d
