// The ZOB mesh reader on arbitrary bytes.
#include "engine/object.h"
#include "fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_engine::run(data, size, [](const FileOps& files) { freeObject(objectLoad("INPUT", files)); }, "ZOB1TRI-MESH");
}
