/*
 * Implements the column-major float4x4 arithmetic. at() reads an element by row and column, and
 * the product combines two matrices. The rotation and translation builders start from the identity
 * default and overwrite only the columns they change, and quaternion() reads the upper-left 3x3.
 */
#include "platform/ar/SimdMath.h"

#include <cmath>

namespace Quellora::platform::ar {

namespace {
// Element at `row`, `column`.
float at(const float4x4& m, int row, int column) {
  const float4& c = m.columns[static_cast<size_t>(column)];
  return row == 0 ? c.x : row == 1 ? c.y : row == 2 ? c.z : c.w;
}

float4 column(float x, float y, float z, float w) { return float4{x, y, z, w}; }
}  // namespace

float4x4 operator*(const float4x4& a, const float4x4& b) {
  float4x4 product;
  for (int c = 0; c < 4; ++c) {
    float v[4];
    for (int r = 0; r < 4; ++r) {
      v[r] = 0;
      // Entry (r, c) sums row r of a times column c of b, so a * b applies b first to a column
      // vector.
      for (int k = 0; k < 4; ++k) v[r] += at(a, r, k) * at(b, k, c);
    }
    product.columns[static_cast<size_t>(c)] = column(v[0], v[1], v[2], v[3]);
  }
  return product;
}

float4x4 rotationX(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  float4x4 m;
  // The y axis maps to column 1, so a small positive angle turns it towards +z.
  m.columns[1] = column(0, c, s, 0);
  m.columns[2] = column(0, -s, c, 0);
  return m;
}

float4x4 rotationY(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  float4x4 m;
  m.columns[0] = column(c, 0, -s, 0);
  m.columns[2] = column(s, 0, c, 0);
  return m;
}

float4x4 rotationZ(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  float4x4 m;
  m.columns[0] = column(c, s, 0, 0);
  m.columns[1] = column(-s, c, 0, 0);
  return m;
}

float4x4 translation(float x, float y, float z) {
  float4x4 m;
  m.columns[3] = column(x, y, z, 1);
  return m;
}

quatf quaternion(const float4x4& m) {
  const float m00 = at(m, 0, 0), m11 = at(m, 1, 1), m22 = at(m, 2, 2);
  const float trace = m00 + m11 + m22;
  quatf q;
  // The chosen branch keeps the square root's argument at least 1 for a rotation matrix, so s is
  // never near zero. Identity: trace 3, s = 4, q = (0, 0, 0, 1). A half turn about z has trace -1
  // and takes the last branch: s = 4, q = (0, 0, 1, 0).
  if (trace > 0) {
    const float s = 2 * std::sqrt(1 + trace);
    q = {(at(m, 2, 1) - at(m, 1, 2)) / s, (at(m, 0, 2) - at(m, 2, 0)) / s, (at(m, 1, 0) - at(m, 0, 1)) / s, s / 4};
  } else if (m00 > m11 && m00 > m22) {
    const float s = 2 * std::sqrt(1 + m00 - m11 - m22);
    q = {s / 4, (at(m, 0, 1) + at(m, 1, 0)) / s, (at(m, 0, 2) + at(m, 2, 0)) / s, (at(m, 2, 1) - at(m, 1, 2)) / s};
  } else if (m11 > m22) {
    const float s = 2 * std::sqrt(1 + m11 - m00 - m22);
    q = {(at(m, 0, 1) + at(m, 1, 0)) / s, s / 4, (at(m, 1, 2) + at(m, 2, 1)) / s, (at(m, 0, 2) - at(m, 2, 0)) / s};
  } else {
    const float s = 2 * std::sqrt(1 + m22 - m00 - m11);
    q = {(at(m, 0, 2) + at(m, 2, 0)) / s, (at(m, 1, 2) + at(m, 2, 1)) / s, s / 4, (at(m, 1, 0) - at(m, 0, 1)) / s};
  }
  return q;
}

}  // namespace Quellora::platform::ar
