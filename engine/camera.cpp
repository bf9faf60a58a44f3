// The camera: placement, rotation and the inverse that maps camera axes back to the world.
#include "engine/camera.h"

// Keeps a camera's matrix, inverse and angles in step with each other as it is placed and turned.
// Every change raises `changed`, which nothing here lowers. Start with cameraInit, because moves
// and rotations build on the state already there.
void cameraInit(Camera* camera) {
  vectorSet(&camera->position, 0, 0, 0);
  vectorSet(&camera->angles, 0, 0, 0);
  matrixIdentity(&camera->matrix);
  matrixIdentity(&camera->inverse);
  camera->changed = 1;
}

void cameraSetPosition(Camera* camera, int32_t x, int32_t y, int32_t z) {
  vectorSet(&camera->position, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  camera->changed = 1;
}

void cameraMoveLocal(Camera* camera, const Vector* offset) {
  Vector world;
  // The offset is in camera axes, so the inverse turns it into world axes before it is added.
  matrixApply(&world, &camera->inverse, offset);
  vectorAdd(&camera->position, &camera->position, &world);
  camera->changed = 1;
}

void cameraMove(Camera* camera, const Vector* offset) {
  vectorAdd(&camera->position, &camera->position, offset);
  camera->changed = 1;
}

// A singular matrix leaves the previous inverse in place, as the operations ignore the result.
static void rebuildFromAngles(Camera* camera, int32_t ax, int32_t ay, int32_t az) {
  matrixFromAngles(&camera->matrix, ax, ay, az);
  matrixInverse(&camera->inverse, &camera->matrix);
  vectorSet(&camera->angles, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az));
  camera->changed = 1;
}

void cameraSetAngles(Camera* camera, int32_t ax, int32_t ay, int32_t az) {
  rebuildFromAngles(camera, ax, ay, az);
}

void cameraRotate(Camera* camera, int32_t dx, int32_t dy, int32_t dz, const EngineProfile& profile) {
  if (profile.wholeDegreeAngles) {
    // Both terms are wrapped before the sum, which keeps it small: 350 plus 20 ends as 10.
    rebuildFromAngles(camera, wrapDegrees(wrapDegrees(truncToInt(camera->angles.x)) + wrapDegrees(dx)),
                      wrapDegrees(wrapDegrees(truncToInt(camera->angles.y)) + wrapDegrees(dy)),
                      wrapDegrees(wrapDegrees(truncToInt(camera->angles.z)) + wrapDegrees(dz)));
    return;
  }
  // Here the angles are a plain running sum, so 350 plus 20 stays 370, while the matrix is turned
  // further from its present state.
  camera->angles.x += static_cast<float>(dx);
  camera->angles.y += static_cast<float>(dy);
  camera->angles.z += static_cast<float>(dz);
  matrixRotate(&camera->matrix, dx, dy, dz);
  matrixInverse(&camera->inverse, &camera->matrix);
  camera->changed = 1;
}

void cameraRebuild(Camera* camera) {
  // Replaces a matrix built up by successive turns with one made afresh from the stored angles;
  // the position stays.
  rebuildFromAngles(camera, rebuildAngle(camera->angles.x), rebuildAngle(camera->angles.y),
                    rebuildAngle(camera->angles.z));
}
