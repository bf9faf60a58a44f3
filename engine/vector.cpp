// Vector and matrix math of the 3D engine: single-precision arithmetic and whole-degree rotations.
#include "engine/vector.h"

#include <cmath>
#include "kernel/syserror.h"

// Angles are brought into table range and looked up as sines and cosines, from which the vector
// and matrix rotations are built. The two tables are shared by all of these and hold zeros until
// initTrigTables has run, so it must come before any rotation. Matrices are three row vectors
// applied to column vectors by dot products, which lets most matrix routines work through the
// vector ones. Results go to a caller-supplied destination, which is also returned so that calls
// can be nested.
static const char rcsid[] = "$Id: VECTOR.C 1.9 1995/11/02 23:41:17 zorvath Exp $";

float sinTable[TRIG_TABLE_SIZE];
float cosTable[TRIG_TABLE_SIZE];

void initTrigTables() {
  // Extended precision as the original tables were computed, then rounded to single.
  const long double step = static_cast<long double>(3.141592653589793) *
                           static_cast<long double>(0.005555555555555555);
  for (int i = 0; i < TRIG_TABLE_SIZE; i++) {
    long double r = static_cast<long double>(i) * step;
    sinTable[i] = static_cast<float>(std::sin(r));
    cosTable[i] = static_cast<float>(std::cos(r));
  }
}

// The same result as adding 360 while negative and subtracting 360 while above 360, without
// looping a million times on the huge angles a damaged file can carry.
int32_t reduceAngle(int32_t degrees) {
  // Negative angles end in 0..359 but positive ones in 0..360: -360 gives 0, while 720 gives 360.
  // The trig tables therefore need an entry for 360 itself.
  if (degrees < 0) {
    int32_t r = degrees % 360;
    return r < 0 ? r + 360 : r;
  }
  if (degrees > 360) {
    int32_t r = degrees % 360;
    return r == 0 ? 360 : r;
  }
  return degrees;
}

// Unlike reduceAngle, a full turn becomes 0 here, so the result lies in 0..359.
int32_t wrapDegrees(int32_t degrees) {
  int32_t r = degrees % 360;
  return r < 0 ? r + 360 : r;
}

// At most one turn is corrected, so the input should be within a turn of the range: -90 becomes
// 270, but -400 only reaches -40. Values between 359 and 360 drop just below zero before the
// conversion, as 359.5 does to -0.5.
int32_t rebuildAngle(float degrees) {
  if (degrees < 0.0f) degrees += 360.0f;
  if (degrees > 359.0f) degrees -= 360.0f;
  return truncToInt(degrees);
}

float sinDeg(int32_t degrees) { return sinTable[reduceAngle(degrees)]; }
float cosDeg(int32_t degrees) { return cosTable[reduceAngle(degrees)]; }

// The last factor is 1/pi. The result is a whole degree, so sinRad and cosRad move in one-degree
// steps.
static int32_t radiansToDegrees(float radians) {
  return truncToInt(radians * 180.0f * 0.3183098861837907f);
}

float sinRad(float radians) { return sinDeg(radiansToDegrees(radians)); }
float cosRad(float radians) { return cosDeg(radiansToDegrees(radians)); }

// The components arrive by value, so they are all computed before dst is written. That is why
// callers such as vectorCross may be given a source vector as dst.
Vector* vectorSet(Vector* dst, float x, float y, float z) {
  dst->x = x;
  dst->y = y;
  dst->z = z;
  return dst;
}

Vector* vectorCopy(Vector* dst, const Vector* src) {
  *dst = *src;
  return dst;
}

Vector* vectorAdd(Vector* dst, const Vector* a, const Vector* b) {
  return vectorSet(dst, a->x + b->x, a->y + b->y, a->z + b->z);
}

Vector* vectorSub(Vector* dst, const Vector* a, const Vector* b) {
  return vectorSet(dst, a->x - b->x, a->y - b->y, a->z - b->z);
}

Vector* vectorScale(Vector* dst, const Vector* src, float s) {
  return vectorSet(dst, s * src->x, s * src->y, s * src->z);
}

float vectorDot(const Vector* a, const Vector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float vectorLength(const Vector* v) { return std::sqrt(vectorDot(v, v)); }

Vector* vectorCross(Vector* dst, const Vector* a, const Vector* b) {
  return vectorSet(dst, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                   a->x * b->y - a->y * b->x);
}

// An exactly zero vector is left as it is, so callers can't count on unit length afterwards.
Vector* NormalizeVector(Vector* v, const EngineProfile& profile) {
  if (v->x == 0.0f && v->y == 0.0f && v->z == 0.0f) {
    debug_printf("NormalizeVector: warning vector is <0,0,0>.\n");
    return v;
  }
  float squared = v->y * v->y + v->x * v->x + v->z * v->z;
  // Tiny components, such as 1e-30, square to zero in single precision although the vector isn't
  // zero. Using 0.1 instead avoids dividing by zero; the vector is then scaled by about 3.16 and
  // stays tiny.
  if (!profile.normalizeStops && squared == 0.0f) squared = 0.1f;
  float length = std::sqrt(squared);
  if (length == 0.0f) {
    if (profile.normalizeStops) sys_error("length == 0\n", rcsid, "vector.c", __LINE__);
    length = 0.00001f;
  }
  float inverse = 1.0f / length;
  v->x *= inverse;
  v->y *= inverse;
  v->z *= inverse;
  return v;
}

// Turns about z, then x, then y, each step using the previous one's results. With ax and az at 90,
// (1,0,0) goes to (0,1,0) and then to (0,0,1).
Vector* vectorRotate(Vector* v, int32_t ax, int32_t ay, int32_t az) {
  const float sx = sinDeg(ax), cx = cosDeg(ax), sy = sinDeg(ay), cy = cosDeg(ay);
  const float sz = sinDeg(az), cz = cosDeg(az);
  float x1 = v->x * cz - v->y * sz;
  float y1 = v->y * cz + v->x * sz;
  float y2 = y1 * cx - v->z * sx;
  float z1 = y1 * sx + v->z * cx;
  float x2 = x1 * cy + z1 * sy;
  float z2 = z1 * cy - x1 * sy;
  return vectorSet(v, x2, y2, z2);
}

// The arguments run down the columns: a0, a1, a2 form the first column, so row 0 is (a0, b0, c0).
Matrix* matrixSet(Matrix* dst, float a0, float a1, float a2, float b0, float b1, float b2,
                  float c0, float c1, float c2) {
  vectorSet(&dst->row[0], a0, b0, c0);
  vectorSet(&dst->row[1], a1, b1, c1);
  vectorSet(&dst->row[2], a2, b2, c2);
  return dst;
}

Matrix* matrixIdentity(Matrix* dst) { return matrixSet(dst, 1, 0, 0, 0, 1, 0, 0, 0, 1); }

Matrix* matrixCopy(Matrix* dst, const Matrix* src) {
  *dst = *src;
  return dst;
}

Matrix* matrixAdd(Matrix* dst, const Matrix* a, const Matrix* b) {
  for (int i = 0; i < 3; i++) vectorAdd(&dst->row[i], &a->row[i], &b->row[i]);
  return dst;
}

Matrix* matrixSub(Matrix* dst, const Matrix* a, const Matrix* b) {
  for (int i = 0; i < 3; i++) vectorSub(&dst->row[i], &a->row[i], &b->row[i]);
  return dst;
}

// Indexing from x relies on Vector holding x, y and z as consecutive floats in that order.
static float at(const Matrix* m, int i, int j) { return (&m->row[i].x)[j]; }
static float& at(Matrix* m, int i, int j) { return (&m->row[i].x)[j]; }

// The product is b times a, so applying it to a vector has the effect of a first and b second.
// Elements are written while both sources are still being read, so dst must be neither a nor b.
Matrix* matrixMul(Matrix* dst, const Matrix* a, const Matrix* b) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      at(dst, i, j) = at(b, i, 0) * at(a, 0, j) + at(b, i, 1) * at(a, 1, j) + at(b, i, 2) * at(a, 2, j);
  return dst;
}

Matrix* matrixScale(Matrix* dst, const Matrix* src, float s) {
  for (int i = 0; i < 3; i++) vectorScale(&dst->row[i], &src->row[i], s);
  return dst;
}

Vector* matrixApply(Vector* dst, const Matrix* m, const Vector* v) {
  return vectorSet(dst, vectorDot(&m->row[0], v), vectorDot(&m->row[1], v), vectorDot(&m->row[2], v));
}

float matrixDeterminant(const Matrix* m) {
  const Vector &r0 = m->row[0], &r1 = m->row[1], &r2 = m->row[2];
  return r0.y * r1.z * r2.x + r0.x * r1.y * r2.z + r0.z * r1.x * r2.y - r0.x * r1.z * r2.y -
         r0.y * r1.x * r2.z - r0.z * r1.y * r2.x;
}

// Returns 0 and leaves dst untouched when the determinant is exactly zero, otherwise 1. A nearly
// singular matrix still passes and gives very large elements.
int matrixInverse(Matrix* dst, const Matrix* m) {
  const float d = matrixDeterminant(m);
  if (d == 0.0f) return 0;
  Matrix adj;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      // Cofactor of m[j][i]: the minor without row j and column i, with its sign.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      // Taking the indices cyclically supplies the sign: for i = 0, j = 1 this is m[2][1]*m[0][2]
      // - m[2][2]*m[0][1], already negated. Collecting in adj lets dst be m itself.
      at(&adj, i, j) = at(m, r0, c0) * at(m, r1, c1) - at(m, r0, c1) * at(m, r1, c0);
    }
  }
  return matrixScale(dst, &adj, 1.0f / d), 1;
}

void matrixRotateRows(const Vector* p, const Vector* q, Vector* p2, Vector* q2, int32_t t) {
  const float s = sinDeg(t), c = cosDeg(t);
  // Both rows are copied first because matrixRotateAxis passes the same rows as input and output.
  const Vector a = *p, b = *q;
  vectorSet(p2, c * a.x - s * b.x, c * a.y - s * b.y, c * a.z - s * b.z);
  vectorSet(q2, s * a.x + c * b.x, s * a.y + c * b.y, s * a.z + c * b.z);
}

Matrix* matrixRotateAxis(Matrix* m, int axis, int32_t t) {
  // The two rows following the axis cyclically are mixed: 1 and 2 for x, 2 and 0 for y, 0 and 1
  // for z. This order gives all three axes the same turning direction as vectorRotate.
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  matrixRotateRows(&m->row[i], &m->row[j], &m->row[i], &m->row[j], t);
  return m;
}

// Each turn is applied after what m already does, in the order x, y, z. vectorRotate uses z, x, y,
// so the two differ once several angles are set: with ax and az at 90, this takes (1,0,0) to
// (0,1,0), not (0,0,1).
Matrix* matrixRotate(Matrix* m, int32_t ax, int32_t ay, int32_t az) {
  matrixRotateAxis(m, 0, ax);
  matrixRotateAxis(m, 1, ay);
  return matrixRotateAxis(m, 2, az);
}

Matrix* matrixFromAngles(Matrix* dst, int32_t ax, int32_t ay, int32_t az) {
  return matrixRotate(matrixIdentity(dst), ax, ay, az);
}

// Row 0 keeps its direction, row 1 loses its part along row 0, and row 2 is replaced by their
// cross product, so its old contents, including any mirroring, are lost. Row 0 must be normalized
// first because the projection assumes unit length. If nothing remains of row 1 after the
// subtraction, rows 1 and 2 both end up zero.
Matrix* matrixOrthonormalize(Matrix* m, const EngineProfile& profile) {
  NormalizeVector(&m->row[0], profile);
  Vector along;
  vectorScale(&along, &m->row[0], vectorDot(&m->row[1], &m->row[0]));
  vectorSub(&m->row[1], &m->row[1], &along);
  NormalizeVector(&m->row[1], profile);
  vectorCross(&m->row[2], &m->row[0], &m->row[1]);
  return m;
}
