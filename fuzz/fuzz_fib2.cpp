// The FIB2 directory checks and the whole-archive reader on arbitrary files.
#include <cstdlib>
#include <string>

#include "files/archive.h"
#include "files/fibdir.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_install_error_trap();
  // The checks the file library runs, step by step, as it reads a directory.
  Fib2Trailer t{};
  if (size >= FIB2_TRAILER_SIZE &&
      fib2_check_trailer(data + size - FIB2_TRAILER_SIZE, size, &t) == FIBDIR_OK) {
    uint32_t count = fib_u32(data + t.dir_position);
    if (fib2_check_count(t, count) == FIBDIR_OK)
      for (uint32_t i = 0; i < count; ++i) {
        Fib2Entry e{};
        if (fib2_decode_entry(data + t.dir_position + 4 + size_t(i) * FIB2_ENTRY_SIZE, t.unpacked,
                              &e) != FIBDIR_OK)
          break;
        if (uint64_t(e.offset) + e.length > t.unpacked) std::abort();
      }
  }
  ArchiveContents contents;
  std::string error;
  try {
    archive_read_bytes(data, size, &contents, &error);
  } catch (const FaultExit&) {
  }
  return 0;
}
