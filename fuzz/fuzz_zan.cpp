// The ZAN animation reader and the WLD conversion, then compilation and playback, on arbitrary bytes.
#include "engine/keyframe.h"
#include "fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool world = size > 0 && data[size - 1] == 'W';
  return fuzz_engine::run(data, size, [world](const FileOps& files) {
    Animation* animation = world ? kfLoadWorld("INPUT", files) : kfLoad("INPUT", files);
    kfCompile(animation);
    for (int frame = 0; frame < 64 && kfPlayFrame(animation); frame++) kfEditJumpTo(animation, frame);
    kfFreeAnimation(animation);
  }, world ? "" : "ZAN1");
}
