// The star field behind act two's 3D scenes: the star object's vertices, placed at random and
// turned with whichever camera a scene is flying.
#include "act_two/stars.h"

#include <cstdlib>

#include "act_two/draw2.h"
#include "act_two/state.h"
#include "engine/camera.h"
#include "engine/pipeline.h"
#include "engine/world.h"

static Object* starObject() {
  World* stars = act2.starWorld;
  return stars != nullptr && stars->objectCount > 0 ? stars->objects[0] : nullptr;
}

void randomizeStars() {
  Object* stars = starObject();
  if (stars == nullptr) return;
  for (uint32_t i = 0; i < stars->vertexCount; i++) {
    Vector& p = stars->VertexList[i].position;
    p.x = static_cast<float>(std::rand() % 3000 - 1500);
    p.y = static_cast<float>(std::rand() % 3000 - 1500);
    p.z = static_cast<float>(std::rand() % 3000 - 1500);
  }
}

void drawStars(World* world) {
  Object* stars = starObject();
  if (stars == nullptr) return;
  // Only the view turns: the stars' camera stays at the origin, so they never come closer.
  Camera* camera = &act2.starWorld->camera;
  cameraSetAngles(camera, truncToInt(world->camera.angles.x), truncToInt(world->camera.angles.y),
                  truncToInt(world->camera.angles.z));
  pipelineReset(act2.starPipeline);
  pipelineAddObject(stars, act2.starPipeline);
  // A vertex rejected this frame keeps the screen position of the last frame that accepted it:
  // only the ones accepted now are drawn.
  const uint32_t count = stars->vertexCount < ACT2_STARS ? stars->vertexCount : ACT2_STARS;
  for (uint32_t i = 0; i < count; i += 2) {
    const Vertex& v = stars->VertexList[i];
    if (v.rejected == 0 && v.view.z > 0.0f) scenePixel(v.screenX, v.screenY, act2.starColour[i]);
  }
}
