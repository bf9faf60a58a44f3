// Vector and matrix math of the 3D engine: single-precision 3-vectors, 3x3 rotations, degree tables.
#pragma once
#include <cmath>
#include <cstdint>

struct Vector {
  float x, y, z;
};

// Rows are the rotated basis vectors; applying M to v gives (R0.v, R1.v, R2.v).
struct Matrix {
  Vector row[3];
};

// Where the act-two engine build behaves differently in the math, camera and object layer.
// One record per build, handed to the operations that differ; the kiv1 record is the default.
struct EngineProfile {
  const char* name;
  // A vector too small to normalize stops the program (kiv1) or is forced to a tiny length (kiv2).
  bool normalizeStops;
  // Camera and object angles are whole degrees kept in 0..359; a rotation adds to them and rebuilds
  // the matrix from the absolute angles instead of rotating the matrix further (kiv2).
  bool wholeDegreeAngles;
  // The shading type allocObject gives every new face.
  int32_t newFaceShading;
};
inline constexpr EngineProfile kiv1Engine{"kiv1", true, false, 0};
inline constexpr EngineProfile kiv2Engine{"kiv2", false, true, 3};

// Sine and cosine of 0..360 whole degrees, filled once by initTrigTables at engine set-up.
inline constexpr int TRIG_TABLE_SIZE = 361;
extern float sinTable[TRIG_TABLE_SIZE];
extern float cosTable[TRIG_TABLE_SIZE];

// Truncates toward zero as a conversion to a 32-bit integer does, but defined for every value:
// out-of-range values saturate and NaN gives 0 (mesh and key files may hold any float).
// Inline: the pipeline calls it for every projected vertex and shade.
inline int32_t truncToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void initTrigTables();
// Brings any angle into 0..360 (360 itself stays) for a table lookup.
int32_t reduceAngle(int32_t degrees);
// Any angle into 0..359 (the kiv2 build's rule for the angles it keeps).
int32_t wrapDegrees(int32_t degrees);
// One wrap each way (add 360 below 0, subtract 360 above 359) and truncation: how cameraRebuild
// and objectRebuild bring a float angle back to whole degrees.
int32_t rebuildAngle(float degrees);
float sinDeg(int32_t degrees);
float cosDeg(int32_t degrees);
float sinRad(float radians);
float cosRad(float radians);

// Every operation that produces a vector writes its destination (which may be an operand) and
// returns it, except where noted.
Vector* vectorSet(Vector* dst, float x, float y, float z);
Vector* vectorCopy(Vector* dst, const Vector* src);
Vector* vectorAdd(Vector* dst, const Vector* a, const Vector* b);
Vector* vectorSub(Vector* dst, const Vector* a, const Vector* b);
Vector* vectorScale(Vector* dst, const Vector* src, float s);
float vectorDot(const Vector* a, const Vector* b);
float vectorLength(const Vector* v);
// dst must differ from a and b.
Vector* vectorCross(Vector* dst, const Vector* a, const Vector* b);
// Scales v to unit length in place. A zero vector is left alone with a warning in the debug log.
Vector* NormalizeVector(Vector* v, const EngineProfile& profile = kiv1Engine);
// Rotates v in place in the order Z, X, Y.
Vector* vectorRotate(Vector* v, int32_t ax, int32_t ay, int32_t az);

// Matrix destinations may alias operands unless noted.
// The nine values are given column by column: m00 m10 m20, m01 m11 m21, m02 m12 m22.
Matrix* matrixSet(Matrix* dst, float a0, float a1, float a2, float b0, float b1, float b2,
                  float c0, float c1, float c2);
Matrix* matrixIdentity(Matrix* dst);
Matrix* matrixCopy(Matrix* dst, const Matrix* src);
Matrix* matrixAdd(Matrix* dst, const Matrix* a, const Matrix* b);
Matrix* matrixSub(Matrix* dst, const Matrix* a, const Matrix* b);
// The product B.A; dst must not alias a or b.
Matrix* matrixMul(Matrix* dst, const Matrix* a, const Matrix* b);
Matrix* matrixScale(Matrix* dst, const Matrix* src, float s);
// dst = M.v; dst must differ from v.
Vector* matrixApply(Vector* dst, const Matrix* m, const Vector* v);
float matrixDeterminant(const Matrix* m);
// 1 and dst = M^-1; 0 and dst untouched when the determinant is zero. dst may be m.
int matrixInverse(Matrix* dst, const Matrix* m);
Matrix* matrixFromAngles(Matrix* dst, int32_t ax, int32_t ay, int32_t az);
Matrix* matrixRotate(Matrix* m, int32_t ax, int32_t ay, int32_t az);
// P' = c.P - s.Q, Q' = s.P + c.Q, with P and Q read before anything is written.
void matrixRotateRows(const Vector* p, const Vector* q, Vector* p2, Vector* q2, int32_t t);
Matrix* matrixRotateAxis(Matrix* m, int axis, int32_t t);
Matrix* matrixOrthonormalize(Matrix* m, const EngineProfile& profile = kiv1Engine);
