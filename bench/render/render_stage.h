// The benchmark scenes of the renderer, shared by the benchmarks and the frame-count driver.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/camera.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "video/driver.h"

// A torus of rings x sides quads, close enough to fill the screen, with its own camera and
// pipeline, drawing into a back-buffer block of its own.
struct RenderStage {
  std::vector<uint8_t> block = std::vector<uint8_t>(BACK_BLOCK_BYTES);
  Camera camera;
  Pipeline* pipeline = nullptr;
  Object* mesh = nullptr;

  RenderStage(int rings, int sides, int32_t shading, int32_t distance);
  ~RenderStage();
  // One frame: turned to `angle` first when `turn`, rendered, the buffer cleared as showFrame does.
  void frame(int angle, bool turn);
};

// The three measured scenes: 20,000 gouraud faces, 5,000 textured faces, and the gouraud mesh
// redrawn without change.
struct RenderCase {
  const char* name;
  int rings, sides;
  int32_t shading, distance;
  bool turn;
};
inline constexpr RenderCase RENDER_GOURAUD{"gouraud", 125, 80, 3, 150, true};
inline constexpr RenderCase RENDER_TEXTURED{"textured", 50, 50, 4, 200, true};
inline constexpr RenderCase RENDER_UNCHANGED{"unchanged", 125, 80, 3, 150, false};
