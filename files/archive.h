// Archive writer and whole-archive reader (FIB2 and IGL1), for the archive tool and the data tools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ArchiveMember {
  std::string name;            // FIB2: "dir/name", at most 64 bytes; IGL1: an 8.3 name
  std::vector<uint8_t> data;
};

// Both writers write the archive under a temporary name beside OUT and rename it over OUT
// once it is whole: a failed write leaves no cut or empty OUT behind, and an OUT that existed
// stays as it was. Messages give the reason ("cannot write OUT: No space left on device").
//
// Writes `members` as one FIB2 archive packed with `codec` ("NONE", "HUFF" or "LZW1"). Members
// are laid end to end in the given order. false with a message in *error on a bad name, an
// unknown codec, a size past 32 bits or a write failure.
bool archive_write_fib2(const std::string& out_path, const std::vector<ArchiveMember>& members,
                        const char* codec, std::string* error);
// Writes `members` as one IGL1 archive (stored as they are). Names must be 8.3 (at most 8
// characters, a dot and at most 3), no path.
bool archive_write_igl1(const std::string& out_path, const std::vector<ArchiveMember>& members,
                        std::string* error);

// Writes all `n` bytes to `fd`, going on after interruptions; false with errno set when the file
// takes fewer (a write of 0 bytes counts as ENOSPC). The writers and the archive tool use it.
bool archive_write_all(int fd, const uint8_t* p, size_t n);

// The name rules of the two writers: empty when `name` may be stored, else why not.
std::string archive_fib2_name_problem(const std::string& name);
std::string archive_igl1_name_problem(const std::string& name);

// A whole archive read back: its format, codec id and members with their bytes.
struct ArchiveContents {
  std::string format;  // "FIB2" or "IGL1"
  std::string codec;   // FIB2 codec id; "NONE" for IGL1
  std::vector<ArchiveMember> members;
};
// An archive's directory alone: the form its trailer shows ("FIB2", "IGL1", "FIB1" for the
// old form, "" for none), the codec and each member's name and size. Only the trailer and the
// directory are read, so a listing needs no memory for the members however large they unpack.
struct ArchiveEntry {
  std::string name;
  uint32_t size;
  uint64_t offset = 0;  // where the member starts: FIB2, in the unpacked stream; IGL1, in the file
};
struct ArchiveDirectory {
  std::string format;
  std::string codec;  // FIB2 codec id; "NONE" for IGL1
  std::vector<ArchiveEntry> entries;
  bool file_read = false;  // the file could be opened and its trailer read
  uint64_t packed = 0;     // bytes from the file's start that hold the members (FIB2: its packed stream)
  uint64_t unpacked = 0;   // what they unpack to (FIB2: the trailer's U; IGL1: `packed`)
};
// false with a message: about the file itself while `file_read` is false ("cannot open PATH:
// reason", "PATH: not a regular file"), else the directory check's message in the file
// library's own wording, with `format` set when the trailer's magic was recognised.
bool archive_read_directory(const std::string& path, ArchiveDirectory* directory, std::string* error);

// Streams an archive whose directory `directory` holds: the bytes its members lie in, from
// position 0 on, handed to `take` in order in blocks of at most 64 KB. A FIB2 stream is
// decoded as it is read, an IGL1 file is read as it is; memory stays at one block and the
// decoder's tables whatever the archive's size. `take` answers false to stop the stream.
// true when the stream ran to its end, with *length the bytes handed over: fewer than the
// members need when a FIB2 stream ends early (or the file was cut since its directory was
// read). false when `take` stopped it (*error left as it was) or the file cannot be read
// (*error says why). Decoding stays within the directory's U: a damaged packed stream ends the
// process with the codec's status (3, 4 or 5) and message, as archive_read does, through the
// error trap when one is set. Main flow; the codec streams are in use until it returns.
using ArchiveTake = std::function<bool(const uint8_t* bytes, size_t count)>;
bool archive_stream(const std::string& path, const ArchiveDirectory& directory, const ArchiveTake& take,
                    uint64_t* length, std::string* error);

// Reads an archive file in either format. A damaged directory gives false and a message; a
// damaged packed stream ends the process with the codec's status (3, 4 or 5).
bool archive_read(const std::string& path, ArchiveContents* contents, std::string* error);
// The same from bytes in memory.
bool archive_read_bytes(const uint8_t* data, size_t size, ArchiveContents* contents,
                        std::string* error);
