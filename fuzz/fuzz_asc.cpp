// The ASC (3D Studio ASCII) mesh reader on arbitrary bytes.
#include "engine/3ds.h"
#include "fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_engine::run(data, size, [](const FileOps& files) { freeObject(Load3dsFile("INPUT", files)); });
}
