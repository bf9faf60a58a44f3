// Archive directory records and their checks (FIB2 and IGL1), shared by the libraries, the
// archive reader and the fuzz targets. Pure functions over bytes already read: no files, no exits.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int FIB2_TRAILER_SIZE = 16;
inline constexpr int FIB2_ENTRY_SIZE = 72;
inline constexpr int FIB2_NAME_SIZE = 64;
inline constexpr int IGL1_TRAILER_SIZE = 8;
inline constexpr int IGL1_ENTRY_SIZE = 20;
inline constexpr int IGL1_NAME_SIZE = 12;

enum FibDirResult {
  FIBDIR_OK = 0,
  FIBDIR_OLD_FIB1,     // "Old FIB1 format!"
  FIBDIR_OLD_IGL1,     // "Old IGL1 format!"
  FIBDIR_INVALID,      // "Invalid FIB file!"
  FIBDIR_BAD_CODEC,    // "Unsupported CODEC!"
  FIBDIR_CORRUPT,      // "Corrupt FIB file!"
};
const char* fibdir_message(FibDirResult result);

// FIB2 trailer: the last 16 bytes of a file of `file_length` bytes.
struct Fib2Trailer {
  int32_t dir_offset;     // D, counted from the end (negative)
  int codec;              // index into codec_table
  uint32_t unpacked;      // U
  uint64_t dir_position;  // absolute position of the directory (L + D)
  uint64_t trailer_start; // L - 16
};
// Checks the magic, the codec and that the directory's count field lies inside the file before
// the trailer. A file shorter than the trailer is invalid.
FibDirResult fib2_check_trailer(const uint8_t* trailer, uint64_t file_length, Fib2Trailer* out);
// Checks that `count` entries fit between the count field and the trailer.
FibDirResult fib2_check_count(const Fib2Trailer& trailer, uint32_t count);

struct Fib2Entry {
  char name[FIB2_NAME_SIZE + 1];  // backslashes turned into "/"
  uint32_t length;
  uint32_t offset;
};
// Decodes one 72-byte entry; corrupt when the member does not lie inside the U decoded bytes.
FibDirResult fib2_decode_entry(const uint8_t* raw, uint32_t unpacked, Fib2Entry* out);

// IGL1 trailer: the last 8 bytes.
struct Igl1Trailer {
  int32_t dir_offset;
  uint64_t dir_position;
  uint64_t trailer_start;  // L - 8
};
// Invalid when the magic is not "IGL1" or the file is too short; corrupt when the count field
// does not lie inside the file before the trailer.
FibDirResult igl1_check_trailer(const uint8_t* trailer, uint64_t file_length, Igl1Trailer* out);
FibDirResult igl1_check_count(const Igl1Trailer& trailer, uint32_t count);

struct Igl1Entry {
  char name[IGL1_NAME_SIZE + 1];
  uint32_t length;
  int32_t position;       // from the end of the file (negative)
  uint64_t start;         // absolute position of the first byte
};
// Corrupt when the member does not lie inside the file before its directory.
FibDirResult igl1_decode_entry(const uint8_t* raw, const Igl1Trailer& trailer,
                               uint64_t file_length, Igl1Entry* out);

// Little-endian fields.
inline uint32_t fib_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t fib_s32(const uint8_t* p) { return int32_t(fib_u32(p)); }
inline void fib_put_u32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
