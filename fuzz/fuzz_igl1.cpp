// The IGL1 directory checks and the whole-archive reader on arbitrary files ending in "IGL1" D.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fibdir.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_install_error_trap();
  // Most inputs get the magic, so that the fuzzer spends its time on the directory.
  std::vector<uint8_t> file(data, data + size);
  if (size >= IGL1_TRAILER_SIZE && size % 7 != 0)
    std::memcpy(&file[size - IGL1_TRAILER_SIZE], "IGL1", 4);
  Igl1Trailer t{};
  if (file.size() >= IGL1_TRAILER_SIZE &&
      igl1_check_trailer(&file[file.size() - IGL1_TRAILER_SIZE], file.size(), &t) == FIBDIR_OK) {
    uint32_t count = fib_u32(&file[t.dir_position]);
    if (igl1_check_count(t, count) == FIBDIR_OK)
      for (uint32_t i = 0; i < count; ++i) {
        Igl1Entry e{};
        if (igl1_decode_entry(&file[t.dir_position + 4 + size_t(i) * IGL1_ENTRY_SIZE], t,
                              file.size(), &e) != FIBDIR_OK)
          break;
        if (e.start + e.length > t.dir_position) std::abort();
      }
  }
  ArchiveContents contents;
  std::string error;
  try {
    archive_read_bytes(file.data(), file.size(), &contents, &error);
  } catch (const FaultExit&) {  // inputs left without the magic may be FIB2 archives
  }
  return 0;
}
