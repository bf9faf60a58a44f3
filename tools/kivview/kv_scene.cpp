// kivview's scenes: a mesh turning before a fixed camera, a world on its key paths, an animation
// on its keyframes. Each keeps its state here, as the frame driver's steps take no arguments.
#include "tools/kivview/kv_scene.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/3ds.h"
#include "engine/camera.h"
#include "engine/keyframe.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"

namespace {

// Loads, steps, draws and frees the three kinds of view behind one table of function pointers.
// kvSceneFor picks a row by extension; its load function then fills that kind's static state,
// which update advances, draw renders and unload frees and resets. Load must therefore come before
// update and draw, and unload before another load, or the earlier objects are lost. Shading and
// texture choices are applied while loading, so the steps need no options.
const RenderProfile& renderOf(const KvOptions& options) {
  return options.build == "kiv2" ? kiv2Render : kiv1Render;
}

// ---------------------------------------------------------------------------------------------
// A mesh

struct MeshState {
  Object* mesh = nullptr;
  Pipeline* pipeline = nullptr;
  Camera camera{};
  // In degrees, kept wrapped by meshUpdate so that it cannot grow without end.
  int32_t angle = 0;
  int32_t turn = 0;
} meshState;

// Far enough that the whole mesh shows at about 80 pixels from the centre.
int32_t fittedDistance(const Object* mesh) {
  // The largest distance of a vertex from the mesh's own origin, so it holds however the mesh is
  // turned.
  float radius = 0.0f;
  for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
    const Vector& p = mesh->VertexList[i].position;
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (length > radius) radius = length;  // NaN coordinates are passed over
  }
  // The first term scales with the projection; the second keeps a vertex that turns towards the
  // camera 20 units short of it. A radius of 100 gives the larger of 1.25 * PROJECTION_SCALE and
  // 120.
  const float distance = std::max(radius * (PROJECTION_SCALE / 80.0f), radius + 20.0f);
  // A mesh without vertices has radius 0 and lands on the lower bound, 20.
  return std::clamp(truncToInt(distance), 20, 59000);
}

// Reads the extension again because the three mesh formats share one set of scene functions.
// Whatever is neither ASC nor BIN is loaded as ZOB.
Object* loadMesh(const char* name, const KvOptions& options) {
  const char* dot = std::strrchr(name, '.');
  const char* extension = dot ? dot + 1 : "";
  if (strcasecmp(extension, "ASC") == 0) {
    Object* mesh = Load3dsFile(name);
    if (options.shading < 0) objectSetShading(mesh, 3);  // ASC files carry no shading
    return mesh;
  }
  // The two BIN forms share an extension, so --build alone decides which loader reads the file.
  if (strcasecmp(extension, "BIN") == 0)
    return options.build == "kiv2" ? objectLoadBinary(name, 0, fib2_file_ops) : objectLoadOldBinary(name);
  return objectLoad(name);
}

void meshLoad(const KvOptions& options, int32_t texture) {
  MeshState& s = meshState;
  s.mesh = loadMesh(options.file.c_str(), options);
  if (options.shading >= 0) objectSetShading(s.mesh, options.shading);
  objectSetTexture(s.mesh, texture);
  // Fitting reads the vertices, so it has to follow the load; a distance of 0 asks for it.
  objectSetPosition(s.mesh, 0, 0, options.distance > 0 ? options.distance : fittedDistance(s.mesh));
  cameraInit(&s.camera);
  // Capped at 1,048,576 before the cast, so a huge unsigned count cannot turn negative.
  s.pipeline = allocPipeline(static_cast<int32_t>(std::min<uint32_t>(s.mesh->faceCount, 1u << 20)),
                             renderOf(options));
  pipelineSetCamera(s.pipeline, &s.camera);
  s.angle = 0;
  s.turn = options.turn;
}

// Never reports an end: a mesh turns until the time limit or a key stops it.
int meshUpdate() {
  MeshState& s = meshState;
  // With the default turn of 2, the 15th update reaches angle 30 and a nod of 20 + 30 / 3 = 30
  // degrees.
  s.angle = wrapDegrees(s.angle + s.turn);
  // Turning about y with a slow nod about x shows every side in turn.
  objectSetAngles(s.mesh, wrapDegrees(20 + s.angle / 3), s.angle, 0);
  return 1;
}

// The renderer takes a list of object pointers; the address of the one pointer serves as a list of
// length 1.
void meshDraw() { pipelineRender(&meshState.mesh, 1, meshState.pipeline); }

// The null checks cope with a partly filled state, and the reset makes a second call do nothing.
void meshUnload() {
  MeshState& s = meshState;
  if (s.pipeline) freePipeline(s.pipeline);
  if (s.mesh) freeObject(s.mesh);
  s = MeshState{};
}

// ---------------------------------------------------------------------------------------------
// A world

struct WorldState {
  World* world = nullptr;
  Pipeline* pipeline = nullptr;
  // The next frame to play, not the one on screen.
  int32_t frame = 0;
  bool loop = false;
} worldState;

// Back to the first segment of every path, so that playing from frame 0 starts over.
void rewindWorld(World* world) {
  world->cameraPath.segment = 0;
  // Unlike the camera's path, an object's path is a pointer and may be null.
  for (int32_t i = 0; i < world->objectCount; ++i)
    if (world->objects[i]->path) world->objects[i]->path->segment = 0;
}

void worldLoadScene(const KvOptions& options, int32_t texture) {
  WorldState& s = worldState;
  s.world = worldLoad(options.file.c_str(), fib2_file_ops);
  if (options.shading >= 0) worldSetShading(s.world, options.shading);
  worldSetTexture(s.world, texture);
  // Summed in 64 bits, so many 32-bit counts cannot overflow before the clamp.
  uint64_t faces = 0;
  for (int32_t i = 0; i < s.world->objectCount; ++i) faces += s.world->objects[i]->faceCount;
  // At least 1, so a world without faces still gets a pipeline. The profile is kiv2's whatever
  // --build says.
  s.pipeline = allocPipeline(static_cast<int32_t>(std::clamp<uint64_t>(faces, 1, 1u << 20)), kiv2Render);
  pipelineSetCamera(s.pipeline, &s.world->camera);
  s.frame = 0;
  s.loop = options.loop;
}

int worldUpdate() {
  WorldState& s = worldState;
  // Tested before playing: with endFrame 100, frames 0 to 99 play and the next call ends or
  // rewinds.
  if (s.frame >= s.world->endFrame) {
    if (!s.loop) return 0;
    rewindWorld(s.world);
    s.frame = 0;
  }
  worldPlay(s.frame++, s.world);
  return 1;
}

void worldDrawScene() { worldDraw(worldState.world, worldState.pipeline); }

void worldUnload() {
  WorldState& s = worldState;
  if (s.pipeline) freePipeline(s.pipeline);
  if (s.world) freeWorld(s.world);
  s = WorldState{};
}

// ---------------------------------------------------------------------------------------------
// An animation

struct AnimationState {
  Animation* animation = nullptr;
  bool loop = false;
} animationState;

void animationLoad(const KvOptions& options, int32_t texture) {
  AnimationState& s = animationState;
  s.animation = kfLoad(options.file.c_str());
  for (int32_t i = 0; i < s.animation->objectTrackCount; ++i) {
    Object* object = s.animation->objectTracks[i]->object;
    if (options.shading >= 0) objectSetShading(object, options.shading);
    objectSetTexture(object, texture);
  }
  kfCompile(s.animation);
  kfReset(s.animation);
  s.loop = options.loop;
}

int animationUpdate() {
  AnimationState& s = animationState;
  // The call that finds the end only resets when looping; the next one plays the first frame.
  if (kfPlayFrame(s.animation)) return 1;
  if (!s.loop) return 0;
  kfReset(s.animation);
  return 1;
}

void animationDraw() { kfDraw(animationState.animation); }

void animationUnload() {
  AnimationState& s = animationState;
  if (s.animation) kfFreeAnimation(s.animation);
  s = AnimationState{};
}

const KvScene scenes[] = {
    {.kind = "mesh", .extension = "ZOB", .load = meshLoad, .update = meshUpdate, .draw = meshDraw,
     .unload = meshUnload},
    {.kind = "mesh", .extension = "BIN", .load = meshLoad, .update = meshUpdate, .draw = meshDraw,
     .unload = meshUnload},
    {.kind = "mesh", .extension = "ASC", .load = meshLoad, .update = meshUpdate, .draw = meshDraw,
     .unload = meshUnload},
    {.kind = "world", .extension = "WLD", .load = worldLoadScene, .update = worldUpdate,
     .draw = worldDrawScene, .unload = worldUnload},
    {.kind = "animation", .extension = "ZAN", .load = animationLoad, .update = animationUpdate,
     .draw = animationDraw, .unload = animationUnload},
};

}  // namespace

const KvScene* kvSceneFor(const char* name) {
  const char* slash = std::strrchr(name, '/');
  // Searching from the last slash keeps a dot in a directory name from counting: "show.d/TORUS"
  // has no extension and yields null.
  const char* dot = std::strrchr(slash ? slash : name, '.');
  if (dot == nullptr) return nullptr;
  for (const KvScene& scene : scenes)
    if (strcasecmp(dot + 1, scene.extension) == 0) return &scene;
  return nullptr;
}
