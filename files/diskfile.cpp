// Length and positioned reads of host files for the file libraries.
#include "files/diskfile.h"

uint64_t disk_length(FILE* f) {
  const long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  const long end = std::ftell(f);
  std::fseek(f, here < 0 ? 0 : here, SEEK_SET);
  return end < 0 ? 0 : uint64_t(end);
}

bool disk_read_at(FILE* f, uint64_t position, void* into, size_t size) {
  return std::fseek(f, long(position), SEEK_SET) == 0 && std::fread(into, 1, size, f) == size;
}
