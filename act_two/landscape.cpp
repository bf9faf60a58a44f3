// The landscape credits over "mind.uni" from order 22.
#include "act_two/landscape.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "act_two/boot.h"
#include "act_two/closing_text.h"
#include "act_two/draw2.h"
#include "act_two/fade64.h"
#include "act_two/pace.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "kernel/exitmsg.h"
#include "kernel/memory.h"
#include "platform/pc_clock.h"
#include "sound/sound.h"
#include "video/driver.h"
#include "video/palette.h"
#include "video/pcx.h"

namespace {

constexpr uint32_t MAP_BYTES = 65536;
constexpr const char* LANDSCAPE_MESH = "GLIMBO.BIN";
constexpr const char* BASE_MESH = "glimbo.BIN";
constexpr const char* SPHERE_MESH = "SPHERE.BIN";
constexpr int32_t MCD_SLOT = 5;  // "mcd.pcx", the sphere's texture
constexpr int32_t TEXTURE_AND_LIGHT_MAP = 9;
// The overlay rises two rows a frame: 640 bytes; bytes from here on are cleared by the scroll.
constexpr int32_t SCROLL_BYTES = 2 * FRAME_W;
constexpr int32_t SCROLL_END = FRAME_BYTES - SCROLL_BYTES;
constexpr uint8_t TEXT_STAMP = 255;  // white in the work palette, whatever the tint
constexpr uint8_t WHITE[3] = {63, 63, 63};

uint8_t* allocBytes(uint32_t size) {
  auto* block = static_cast<uint8_t*>(memory::memAlloc(size));
  std::memset(block, 0, size);
  return block;
}

void freeBytes(uint8_t*& block) {
  memory::freeMem(block);
  block = nullptr;
}

// The pace of the scene's frames (the running order leaves them unpaced).
void paceFrame() {
  for (int i = 0; i < actTwoPace.landscapeRetraces; i++) waitRetrace();
}

Object* landscapeOf(const Landscape* scene) { return scene->world->objects[0]; }
Object* sphereOf(const Landscape* scene) { return scene->world->objects[1]; }

// Both turn every frame, so the pipeline transforms them anew each time.
void turn(Landscape* scene) {
  objectRotate(landscapeOf(scene), 3, -6, 7, kiv2Engine);
  objectRotate(sphereOf(scene), 1, -2, 1, kiv2Engine);
}

void turnAndDraw(Landscape* scene) {
  turn(scene);
  worldDraw(scene->world, act2.endingPipeline);
}

// Every vertex of the landscape back at its rest x.
void landscapeAtRest(Landscape* scene) {
  Vertex* vertices = landscapeOf(scene)->VertexList;
  const Vertex* rest = scene->base->VertexList;
  for (uint32_t i = 0; i < scene->base->vertexCount; i++) vertices[i].position.x = rest[i].position.x;
}

void readHeightPicture(uint8_t* picture) {
  const int handle = igl1::file_open("glimbo.map");
  igl1::file_read(handle, picture, static_cast<int>(MAP_BYTES));
  igl1::file_close(handle);
}

// The x wave's table from the base object's width; a width the table cannot be made for ends
// the act with a message rather than a division by zero or an allocation of gigabytes.
void makeXWave(Landscape* scene) {
  const int64_t n = xWaveSize(scene->base, &scene->minX);
  if (n < 3 || n > LANDSCAPE_WAVE_MAX) {
    static char message[160];
    std::snprintf(message, sizeof message,
                  "landscapeCredits: \"%s\" is %lld units wide, its wave needs 3 to %lld", BASE_MESH,
                  static_cast<long long>(n), static_cast<long long>(LANDSCAPE_WAVE_MAX));
    exitWithMessage(message);
  }
  scene->waveCount = static_cast<int32_t>(n);
  scene->xWave = static_cast<int32_t*>(memory::memAlloc(static_cast<uint32_t>(n) * sizeof(int32_t)));
  for (int32_t k = 0; k < scene->waveCount; k++) scene->xWave[k] = xWaveEntry(k, scene->waveCount);
}

void loadWorld(Landscape* scene) {
  scene->world = allocWorld(3);
  worldAddObjects(scene->world, objectLoadBinary(LANDSCAPE_MESH, 0, igl1_file_ops));
  worldAddObjects(scene->world, objectLoadBinary(SPHERE_MESH, 0, igl1_file_ops));
  scene->base = objectLoadBinary(BASE_MESH, 0, igl1_file_ops);
  // The rest positions are copied vertex by vertex into the landscape.
  if (scene->base->vertexCount != landscapeOf(scene)->vertexCount)
    exitWithMessage("landscapeCredits: \"glimbo.BIN\" and \"GLIMBO.BIN\" differ in their vertices");
  sphereOf(scene)->faceMode = 1;  // no back-face test
}

void placeWorld(Landscape* scene) {
  Camera* camera = &scene->world->camera;
  cameraSetPosition(camera, 0, 0, 0);
  cameraSetAngles(camera, 0, 0, 0);
  objectSetPosition(landscapeOf(scene), 0, 0, 1000);
  objectSetPosition(sphereOf(scene), 0, 0, 1000);
  objectSetAngles(landscapeOf(scene), 180, 0, 0);
  pipelineSetCamera(act2.endingPipeline, camera);
  worldSetShading(scene->world, TEXTURE_AND_LIGHT_MAP);
  objectSetTexture(landscapeOf(scene), LANDSCAPE_TEXTURE_SLOT);
  objectSetTexture(sphereOf(scene), MCD_SLOT);
}

void beatTint(Landscape* scene, int32_t row) {
  uint8_t* work = scene->workPalette;
  if (row == 1) tintRed(work, landPalette);
  if (row == 16 || row == 17) tintCyan(work, landPalette);
  if (row == 32 || row == 33) tintGreen(work, landPalette);
  if (row == 48 || row == 49) tintMagenta(work, landPalette);
}

// The picture bends along the wave table, and the landscape's x along its own wave.
void waveQuarter(Landscape* scene) {
  std::memcpy(scene->saveFrame, backBuffer, FRAME_BYTES);
  // Each column moves by its own amount, the same for all its rows: looked up once a frame.
  int32_t shift[FRAME_W];
  for (int32_t x = 0; x < FRAME_W; x++) shift[x] = act2.waveTable[(x + scene->waveStep) % FRAME_W] * FRAME_W;
  for (int32_t y = 10; y <= 189; y++) {
    const uint8_t* from = scene->saveFrame + act2.lineOffset[y];
    uint8_t* to = backBuffer + act2.lineOffset[y];
    for (int32_t x = 0; x < FRAME_W; x++) to[shift[x] + x] = from[x];
  }
  Vertex* vertices = landscapeOf(scene)->VertexList;
  const Vertex* rest = scene->base->VertexList;
  const int32_t n = scene->waveCount;
  for (uint32_t i = 0; i < scene->base->vertexCount; i++) {
    const float restX = rest[i].position.x;
    const int32_t g = truncToInt(static_cast<float>(scene->waveStep) + restX - static_cast<float>(scene->minX));
    vertices[i].position.x = static_cast<float>(scene->xWave[((g % n) + n) % n]) + restX;
  }
  scene->waveStep += 3;
}

}  // namespace

int64_t xWaveSize(const Object* base, int32_t* minX) {
  int32_t low = 100000, high = -100000;
  for (uint32_t i = 0; i < base->vertexCount; i++) {
    const int32_t x = truncToInt(base->VertexList[i].position.x);
    if (x < low) low = x;
    if (x > high) high = x;
  }
  *minX = low;
  if (base->vertexCount == 0) return 0;
  return (low < 0 ? -int64_t{low} : int64_t{low}) + high;
}

int32_t xWaveEntry(int32_t k, int32_t n) {
  const int32_t period = (n - 1) / 2;
  return static_cast<int32_t>(std::sin(k * 6.28 / period) * LANDSCAPE_WAVE_AMPLITUDE);
}

void landscapeOpen(Landscape* scene) {
  scene->previousLightMap = engineLightMap();
  scene->workPalette = allocBytes(PALETTE_BYTES);
  scene->heightPicture = allocBytes(MAP_BYTES);
  scene->shadowMap = allocBytes(MAP_BYTES);
  scene->saveFrame = allocBytes(FRAME_BYTES);
  std::memset(act2.overlayBuffer, 0, FRAME_BYTES);
  scene->waveStep = 0;

  readHeightPicture(scene->heightPicture);
  readPcx("shadwmap.pcx", scene->shadowMap, scene->shadowMap, MAP_BYTES, igl1_file_ops);
  textureInstall(LANDSCAPE_TEXTURE_SLOT, scene->heightPicture);
  engineSetLightMap(scene->shadowMap);

  selectSceneMode();
  std::memcpy(landPalette + 3 * 255, WHITE, 3);
  std::memcpy(scene->workPalette, landPalette, PALETTE_BYTES);

  loadWorld(scene);
  makeXWave(scene);
  placeWorld(scene);
}

void landscapeIntro(Landscape* scene) {
  turnAndDraw(scene);
  showFrame();
  fadeIn64(scene->workPalette, 4);
  // The first line waits for the start of a pattern; a song that has ended has none to come.
  for (;;) {
    scene->prevRow = scene->row();
    if (scene->prevRow <= LANDSCAPE_START_ROW || scene->finished()) break;
    paceFrame();
    showFrame();
    turnAndDraw(scene);
  }
  landscapeAtRest(scene);
}

void creditLine(Landscape* scene, const char* text) {
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  for (int32_t f = 0; f < 4; f++) {
    scrollOverlay(2);
    overlayOverBack(SCROLL_END, TEXT_STAMP);
    paceFrame();
    showFrame();
    // The pattern started in the frame before: the landscape snaps back to rest.
    if (scene->prevRow < 2) {
      landscapeAtRest(scene);
      tintRed(scene->workPalette, landPalette);
    }
    const int32_t row = scene->row();
    scene->prevRow = row;
    // The back buffer keeps the last frame: the landscape paints over it.
    turnAndDraw(scene);
    beatTint(scene, row);
    if (row >= LANDSCAPE_WAVE_ROW) waveQuarter(scene);
    drawText320((20 - length / 2) * 8, 198 - 2 * f, 15, text);
  }
}

void landscapeClose(Landscape* scene) {
  freeWorld(scene->world);
  scene->world = nullptr;
  freeObject(scene->base);
  scene->base = nullptr;
  memory::freeMem(scene->xWave);
  scene->xWave = nullptr;
  // The slot would otherwise keep pointing at the freed picture.
  textureClear(LANDSCAPE_TEXTURE_SLOT);
  freeBytes(scene->heightPicture);
  engineSetLightMap(scene->previousLightMap);
  freeBytes(scene->shadowMap);
  freeBytes(scene->saveFrame);
  fadeOut(scene->workPalette);
  pc_delay_ms(100);
  freeBytes(scene->workPalette);
}

void landscapeCredits() {
  Landscape scene{};
  scene.row = song_row;
  scene.finished = song_finished;
  landscapeOpen(&scene);
  landscapeIntro(&scene);
  for (const char* line : landscapeCreditLines) creditLine(&scene, line);
  landscapeClose(&scene);
}
