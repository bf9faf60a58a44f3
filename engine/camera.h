// The camera record and its placement and rotation.
#pragma once
#include "engine/vector.h"

// A world point p is seen at camera coordinates matrix.(p - position). In the kiv2 build the
// angles always hold whole degrees in 0..359 (its record kept them as integers).
struct Camera {
  Vector position;
  Vector angles;    // degrees about X, Y, Z in the sense of matrixFromAngles
  Matrix matrix;    // world to camera
  Matrix inverse;   // camera to world
  int32_t changed;  // set by every camera operation, cleared by the pipeline
};

// A camera at the origin looking down +z: identity matrices, angles 0, changed 1.
void cameraInit(Camera* camera);
void cameraSetPosition(Camera* camera, int32_t x, int32_t y, int32_t z);
// The offset is given along the camera's own axes.
void cameraMoveLocal(Camera* camera, const Vector* offset);
void cameraMove(Camera* camera, const Vector* offset);
void cameraSetAngles(Camera* camera, int32_t ax, int32_t ay, int32_t az);
// kiv1 rotates the matrix further (angles then no longer reproduce it); kiv2 adds to the whole
// degree angles, wraps them into 0..359 and rebuilds the matrix from them.
void cameraRotate(Camera* camera, int32_t dx, int32_t dy, int32_t dz,
                  const EngineProfile& profile = kiv1Engine);
// Wraps the angles once each way, truncates them and rebuilds both matrices (kiv1).
void cameraRebuild(Camera* camera);
