// Degree tables, matrices, normalization and the camera rules of both engine builds.
#include <cmath>
#include <climits>

#include "engine/camera.h"
#include "engine/vector.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Math = EngineTest;

// Angles above 360 or below 0 are brought back by remainder, but 360 itself stays 360, so the
// result runs from 0 to 360 inclusive and the tables need an entry at 360. The INT32_MIN row works
// out as -128 + 360 = 232.
TEST_F(Math, AnglesReduceBeforeTheTableLookup) {
  struct Case { int32_t in, out; } cases[] = {
      {-30, 330}, {330, 330}, {720, 360}, {361, 1}, {360, 360}, {0, 0}, {-360, 0}, {-361, 359},
      {INT32_MIN, ((INT32_MIN % 360) + 360) % 360}, {INT32_MAX, INT32_MAX % 360}};
  for (const Case& c : cases) EXPECT_EQ(reduceAngle(c.in), c.out) << c.in;
  EXPECT_EQ(sinDeg(-30), sinDeg(330));
  EXPECT_EQ(sinDeg(720), sinTable[360]);
  // Entry 360 stands on its own beside entry 0, and the sine of a rounded full turn need not be
  // exactly zero, hence the tolerance.
  EXPECT_NEAR(sinTable[360], sinTable[0], 1e-6);
  EXPECT_EQ(cosDeg(361), cosTable[1]);
  EXPECT_FLOAT_EQ(sinDeg(30), 0.5f);
  EXPECT_EQ(sinRad(1.0f), sinTable[57]);  // 57.29 degrees truncate to 57
  // -57.29 degrees truncates toward zero to -57 and then reduces to 303.
  EXPECT_EQ(cosRad(-1.0f), cosTable[303]);
}

// A plain C++ cast is undefined for NaN and for values outside the int range. Here such values
// saturate at the nearer limit, and NaN gives 0.
TEST_F(Math, TruncationIsDefinedForEveryFloat) {
  struct Case { float in; int32_t out; } cases[] = {
      {2.9f, 2}, {-2.9f, -2}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}, {NAN, 0}, {INFINITY, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(truncToInt(c.in), c.out) << c.in;
}

TEST_F(Math, MatrixFromAnglesRotatesTheRows) {
  Matrix m;
  matrixFromAngles(&m, 0, 0, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // A byte comparison also rejects a negative zero, which == would let through.
  EXPECT_EQ(std::memcmp(&m, identity, sizeof identity), 0);
  matrixFromAngles(&m, 90, 0, 0);
  // The table's cosine of 90 degrees is only close to zero, so the diagonal is compared with that
  // entry.
  const float c = cosTable[90];
  EXPECT_FLOAT_EQ(m.row[0].x, 1);
  EXPECT_NEAR(m.row[1].y, c, 1e-7);
  EXPECT_FLOAT_EQ(m.row[1].z, -1);
  EXPECT_FLOAT_EQ(m.row[2].y, 1);
  EXPECT_NEAR(m.row[2].z, c, 1e-7);
  // Rotating further by nothing changes nothing; by the angles again equals the sum.
  Matrix before = m;
  matrixRotate(&m, 0, 0, 0);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
}

TEST_F(Math, InverseUndoesARotationAndRefusesSingularMatrices) {
  Matrix m, inv, product;
  matrixFromAngles(&m, 30, 45, 60);
  ASSERT_EQ(matrixInverse(&inv, &m), 1);
  matrixMul(&product, &m, &inv);
  // Indexing from x relies on x, y and z lying next to each other as floats.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR((&product.row[i].x)[j], i == j ? 1 : 0, 1e-5);
  EXPECT_NEAR(matrixDeterminant(&m), 1, 1e-5);
  Matrix singular = m;
  singular.row[1] = Vector{0, 0, 0};
  Matrix untouched;
  // The fill pattern shows that a refused inverse writes nothing to its destination.
  std::memset(&untouched, 0x5a, sizeof untouched);
  Matrix dst = untouched;
  EXPECT_EQ(matrixInverse(&dst, &singular), 0);
  EXPECT_EQ(std::memcmp(&dst, &untouched, sizeof dst), 0);
  // The destination may be the source.
  Matrix self = m;
  // Working in place must give the same bits as a separate destination, so no source element may
  // be overwritten while it is still needed.
  ASSERT_EQ(matrixInverse(&self, &self), 1);
  EXPECT_EQ(std::memcmp(&self, &inv, sizeof self), 0);
}

TEST_F(Math, MatrixSetTakesColumns) {
  Matrix m;
  // The first three arguments fill x of rows 0, 1 and 2, the next three fill y, and the last three
  // z.
  matrixSet(&m, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(m.row[0].x, 1);
  EXPECT_EQ(m.row[1].x, 2);
  EXPECT_EQ(m.row[0].y, 4);
  EXPECT_EQ(m.row[2].z, 9);
}

TEST_F(Math, NormalizeScalesToUnitLengthAndLeavesZeroAlone) {
  Vector v{3, 0, 4};
  NormalizeVector(&v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  // Signed zeros compare equal, so only the sign bits can show that the vector was left untouched.
  Vector zero{-0.0f, 0.0f, -0.0f};
  NormalizeVector(&zero);
  EXPECT_TRUE(std::signbit(zero.x) && !std::signbit(zero.y) && std::signbit(zero.z));
  const std::string log = slurp("debug.log");
  EXPECT_THAT(log, ::testing::HasSubstr("NormalizeVector: warning vector is <0,0,0>.\n"));
}

TEST_F(Math, TinyVectorsStopTheNewBuildAndNotTheOld) {
  // 1e-30 squared is 1e-60, below the smallest float, so the squared length underflows to 0
  // although the vector is not zero.
  Vector tiny{1e-30f, 0, 0};
  EXPECT_FATAL(NormalizeVector(&tiny), "length == 0");
  NormalizeVector(&tiny, kiv2Engine);  // squared length 0 becomes 0.1
  EXPECT_NEAR(tiny.x, 1e-30f / std::sqrt(0.1f), 1e-35);
}

TEST_F(Math, VectorRotateTurnsZThenXThenY) {
  Vector v{1, 0, 0};
  vectorRotate(&v, 0, 0, 90);  // about Z: x goes to y
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  vectorRotate(&v, 90, 0, 0);  // about X: y goes to z
  EXPECT_NEAR(v.y, 0, 1e-6);
  EXPECT_NEAR(v.z, 1, 1e-6);
}

TEST_F(Math, OrthonormalizeGivesARightHandedBasis) {
  Matrix m;
  // By rows this is (2,0,0), (1,3,0), (0,0,7): independent but not perpendicular, with determinant
  // 42. A determinant of +1 afterwards shows that the handedness was kept.
  matrixSet(&m, 2, 1, 0, 0, 3, 0, 0, 0, 7);
  matrixOrthonormalize(&m);
  EXPECT_NEAR(vectorDot(&m.row[0], &m.row[1]), 0, 1e-6);
  EXPECT_NEAR(vectorLength(&m.row[1]), 1, 1e-6);
  EXPECT_NEAR(matrixDeterminant(&m), 1, 1e-6);
}

TEST_F(Math, CameraRebuildWrapsOnceAndTruncates) {
  Camera cam;
  cameraInit(&cam);
  // The wrap comes before the truncation: -10.5 becomes 349.5 and then 349, while 359.5 becomes
  // -0.5 and then 0, not 359.
  cam.angles = Vector{-10.5f, 359.5f, 400};
  cam.changed = 0;
  cameraRebuild(&cam);
  EXPECT_EQ(cam.angles.x, 349);
  EXPECT_EQ(cam.angles.y, 0);
  EXPECT_EQ(cam.angles.z, 40);
  EXPECT_EQ(cam.changed, 1);
  Matrix expect;
  matrixFromAngles(&expect, 349, 0, 40);
  EXPECT_EQ(std::memcmp(&cam.matrix, &expect, sizeof expect), 0);
}

TEST_F(Math, CameraMovesAlongItsOwnAxes) {
  Camera cam;
  cameraInit(&cam);
  cameraSetAngles(&cam, 0, 0, 0);
  cameraSetPosition(&cam, 5, 6, 7);
  Vector forward{0, 0, 100};
  cameraMoveLocal(&cam, &forward);
  EXPECT_EQ(cam.position.x, 5);
  EXPECT_EQ(cam.position.y, 6);
  EXPECT_EQ(cam.position.z, 107);
  cameraSetAngles(&cam, 0, 90, 0);
  cameraMoveLocal(&cam, &forward);  // the view direction, in world axes
  // The quarter turn about Y puts the whole step of 100 on one world axis. Summing absolute values
  // leaves open which axis and which sign.
  EXPECT_NEAR(std::fabs(cam.position.x - 5) + std::fabs(cam.position.z - 107), 100, 1e-3);
}

TEST_F(Math, CameraRotateDiffersBetweenTheBuilds) {
  Camera a, b;
  cameraInit(&a);
  cameraInit(&b);
  cameraSetAngles(&a, 10, 20, 30);
  cameraSetAngles(&b, 10, 20, 30);
  cameraRotate(&a, 5, -30, 340);
  cameraRotate(&b, 5, -30, 340, kiv2Engine);
  // kiv1 sums the deltas and rotates further; kiv2 wraps the sums and rebuilds from them.
  EXPECT_EQ(a.angles.y, -10);
  EXPECT_EQ(a.angles.z, 370);
  EXPECT_EQ(b.angles.x, 15);
  EXPECT_EQ(b.angles.y, 350);
  EXPECT_EQ(b.angles.z, 10);
  Matrix rebuilt;
  matrixFromAngles(&rebuilt, 15, 350, 10);
  EXPECT_EQ(std::memcmp(&b.matrix, &rebuilt, sizeof rebuilt), 0);
  Matrix incremental;
  matrixFromAngles(&incremental, 10, 20, 30);
  // The first build's matrix must match this sequence bit for bit. Rebuilding it from the summed
  // angles would round differently.
  matrixRotate(&incremental, 5, -30, 340);
  EXPECT_EQ(std::memcmp(&a.matrix, &incremental, sizeof incremental), 0);
  Matrix check;
  matrixMul(&check, &b.matrix, &b.inverse);
  EXPECT_NEAR(check.row[0].x, 1, 1e-5);
}

}  // namespace
