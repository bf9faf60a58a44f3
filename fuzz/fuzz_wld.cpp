// The WLD world readers (both sizes) and a played stretch of the world on arbitrary bytes.
#include "engine/world.h"
#include "fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool sized = size > 0 && (data[0] & 1);
  return fuzz_engine::run(data, size, [sized](const FileOps& files) {
    World* world = sized ? worldLoadSized("INPUT", files) : worldLoad("INPUT", files);
    for (int32_t frame = 0; frame < 64; frame++) worldPlay(frame, world);
    freeWorld(world);
  });
}
