// The BIN mesh readers of both builds (and the older one's modes) on arbitrary bytes.
#include "engine/object.h"
#include "fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int form = size > 0 ? data[0] % 3 : 0;
  return fuzz_engine::run(data, size, [form](const FileOps& files) {
    freeObject(form == 0 ? objectLoadOldBinary("INPUT", files) : objectLoadBinary("INPUT", form - 1, files));
  });
}
