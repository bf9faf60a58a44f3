// Checks of archive trailers and directory entries: every size and offset against the file.
#include "files/fibdir.h"

#include <cstring>

#include "files/codec.h"

const char* fibdir_message(FibDirResult result) {
  switch (result) {
    case FIBDIR_OK: return "";
    case FIBDIR_OLD_FIB1: return "Old FIB1 format!";
    case FIBDIR_OLD_IGL1: return "Old IGL1 format!";
    case FIBDIR_INVALID: return "Invalid FIB file!";
    case FIBDIR_BAD_CODEC: return "Unsupported CODEC!";
    case FIBDIR_CORRUPT: return "Corrupt FIB file!";
  }
  return "Corrupt FIB file!";
}

namespace {

// Both forms keep the directory at L + D (D counted from the end, negative), and its 4-byte count
// must end before the trailer.
FibDirResult locate_directory(uint64_t file_length, int32_t dir_offset, uint64_t trailer_start,
                              uint64_t* dir_position) {
  const int64_t position = int64_t(file_length) + dir_offset;
  if (position < 0 || uint64_t(position) + 4 > trailer_start) return FIBDIR_CORRUPT;
  *dir_position = uint64_t(position);
  return FIBDIR_OK;
}

// `count` entries of `entry_size` bytes after the count field, all before the trailer.
FibDirResult count_fits(uint64_t dir_position, uint64_t trailer_start, uint32_t count, int entry_size) {
  const uint64_t end = dir_position + 4 + uint64_t(count) * uint64_t(entry_size);
  return end > trailer_start ? FIBDIR_CORRUPT : FIBDIR_OK;
}

}  // namespace

FibDirResult fib2_check_trailer(const uint8_t* t, uint64_t file_length, Fib2Trailer* out) {
  if (file_length < FIB2_TRAILER_SIZE) return FIBDIR_INVALID;
  if (std::memcmp(t, "FIB1", 4) == 0) return FIBDIR_OLD_FIB1;
  if (std::memcmp(t, "IGL1", 4) == 0) return FIBDIR_OLD_IGL1;
  if (std::memcmp(t, "FIB2", 4) != 0) return FIBDIR_INVALID;
  out->dir_offset = fib_s32(t + 4);
  out->codec = codec_find(reinterpret_cast<const char*>(t + 8));
  if (out->codec < 0) return FIBDIR_BAD_CODEC;
  out->unpacked = fib_u32(t + 12);
  out->trailer_start = file_length - FIB2_TRAILER_SIZE;
  return locate_directory(file_length, out->dir_offset, out->trailer_start, &out->dir_position);
}

FibDirResult fib2_check_count(const Fib2Trailer& t, uint32_t count) {
  return count_fits(t.dir_position, t.trailer_start, count, FIB2_ENTRY_SIZE);
}

FibDirResult fib2_decode_entry(const uint8_t* raw, uint32_t unpacked, Fib2Entry* out) {
  std::memcpy(out->name, raw, FIB2_NAME_SIZE);
  out->name[FIB2_NAME_SIZE] = 0;
  for (char* c = out->name; *c; ++c)
    if (*c == '\\') *c = '/';
  out->length = fib_u32(raw + 64);
  out->offset = fib_u32(raw + 68);
  // The member is copied out of the U decoded bytes: it must lie inside them.
  if (uint64_t(out->offset) + out->length > unpacked) return FIBDIR_CORRUPT;
  return FIBDIR_OK;
}

FibDirResult igl1_check_trailer(const uint8_t* t, uint64_t file_length, Igl1Trailer* out) {
  if (file_length < IGL1_TRAILER_SIZE) return FIBDIR_INVALID;
  if (std::memcmp(t, "IGL1", 4) != 0) return FIBDIR_INVALID;
  out->dir_offset = fib_s32(t + 4);
  out->trailer_start = file_length - IGL1_TRAILER_SIZE;
  return locate_directory(file_length, out->dir_offset, out->trailer_start, &out->dir_position);
}

FibDirResult igl1_check_count(const Igl1Trailer& t, uint32_t count) {
  return count_fits(t.dir_position, t.trailer_start, count, IGL1_ENTRY_SIZE);
}

FibDirResult igl1_decode_entry(const uint8_t* raw, const Igl1Trailer& t, uint64_t file_length,
                               Igl1Entry* out) {
  std::memcpy(out->name, raw, IGL1_NAME_SIZE);
  out->name[IGL1_NAME_SIZE] = 0;
  out->length = fib_u32(raw + 12);
  out->position = fib_s32(raw + 16);
  // Members are read from the disk: each must lie inside the file, before its directory.
  int64_t start = int64_t(file_length) + out->position;
  if (start < 0 || uint64_t(start) + out->length > t.dir_position) return FIBDIR_CORRUPT;
  out->start = uint64_t(start);
  return FIBDIR_OK;
}
