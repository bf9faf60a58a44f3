// Archive writer and whole-archive reader: FIB2 (one packed stream) and IGL1 (stored members).
#include "files/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files/codec.h"
#include "files/fibdir.h"

namespace {

// Builds FIB2 and IGL1 archives in memory and writes them out in one go, and reads them back whole
// or as a stream. Writing checks the member names, lays out data, directory and trailer, and hands
// the bytes to write_whole. Whole reading goes from archive_read through archive_read_bytes to one
// reader per format; streaming needs the directory from archive_read_directory, which the caller
// gives to archive_stream. Codecs move bytes through the global codec_io hooks, whose state lies
// in variables of this namespace, so only one decode can run at a time.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t raw[4];
  fib_put_u32(raw, v);
  out.insert(out.end(), raw, raw + 4);
}

std::string reason(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// The archive goes to a hidden temporary file in OUT's folder and is renamed over OUT when
// complete; on any failure the temporary goes and OUT is untouched.
bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  const std::filesystem::path out(path);
  const std::string stem = "." + out.filename().string() + ".kivpack-" + std::to_string(getpid());
  std::string temp;
  int fd = -1;
  // O_EXCL refuses a name that exists, so a leftover or another run's file is not overwritten and
  // the next number is tried. Other errors end the loop at once, with errno still telling why.
  for (int i = 0; fd < 0 && i < 1000; i++) {
    temp = (out.parent_path() / (stem + "-" + std::to_string(i))).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = reason("cannot create", path, errno);
    return false;
  }
  bool ok = archive_write_all(fd, bytes.data(), bytes.size());
  // Kept now, since close may change errno.
  int failure = errno;
  // close can report a late write error; it counts only when no earlier failure is waiting to be
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    *error = reason("cannot write", path, failure);
  } else if (std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    *error = reason("cannot create", path, errno);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// `size` bytes at `at`; false (errno says why) when the file holds fewer.
bool read_at(int fd, uint64_t at, uint8_t* out, size_t size) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, size, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of file sets no errno, so EIO is given for the caller's message.
      if (n == 0) errno = EIO;
      return false;
    }
    out += n;
    size -= size_t(n);
    at += uint64_t(n);
  }
  return true;
}

// Decoding into a block of U bytes: more output than that is a damaged stream.
const uint8_t* in_data;
// The codec hooks take no context argument, so the input, position, output and limit of the
// running decode are kept here for the mem_ functions.
size_t in_size, in_pos;
std::vector<uint8_t>* out_data;
size_t out_limit;

int mem_at_end() { return in_pos >= in_size; }
int mem_read_byte() { return in_pos < in_size ? in_data[in_pos++] : 0; }
void mem_write_byte(int b) {
  if (out_data->size() >= out_limit) codec_abort(CODEC_EXIT_DAMAGED, "CODEC tried to write too many bytes.\n");
  out_data->push_back(uint8_t(b));
}
// The same as mem_write_byte for each byte: what fits goes in, then the overflow is reported.
void mem_write_block(const uint8_t* bytes, size_t count) {
  size_t room = out_limit > out_data->size() ? out_limit - out_data->size() : 0;
  size_t n = count < room ? count : room;
  out_data->insert(out_data->end(), bytes, bytes + n);
  if (n < count) codec_abort(CODEC_EXIT_DAMAGED, "CODEC tried to write too many bytes.\n");
}
void mem_rewind() { in_pos = 0; }
size_t mem_read_block(const uint8_t** bytes) {
  *bytes = in_data + in_pos;
  const size_t n = in_size - in_pos;
  in_pos = in_size;
  return n;
}

// `in` and `out` are used in place through the globals, so both must live until decode returns.
// Output may end up shorter than `limit`; only longer output is refused.
void decode_limited(int codec, const uint8_t* in, size_t size, size_t limit, std::vector<uint8_t>& out) {
  in_data = in;
  in_size = size;
  in_pos = 0;
  out_data = &out;
  out_limit = limit;
  codec_io = {.at_end = mem_at_end, .read_byte = mem_read_byte, .write_byte = mem_write_byte,
              .rewind = mem_rewind, .write_block = mem_write_block, .read_block = mem_read_block};
  codec_table[codec].decode();
}

// Checks trailer, count and entries before decoding anything, then cuts the members out of the
// unpacked bytes. *c may be partly filled when the result is false.
bool read_fib2(const uint8_t* data, size_t size, ArchiveContents* c, std::string* error) {
  Fib2Trailer t{};
  FibDirResult r = fib2_check_trailer(data + (size >= 16 ? size - 16 : 0), size, &t);
  uint32_t count = 0;
  if (r == FIBDIR_OK) {
    count = fib_u32(data + t.dir_position);
    r = fib2_check_count(t, count);
  }
  if (r != FIBDIR_OK) {
    *error = fibdir_message(r);
    return false;
  }
  c->format = "FIB2";
  c->codec.assign(codec_table[t.codec].id, 4);
  std::vector<Fib2Entry> entries(count);
  for (uint32_t i = 0; i < count; ++i)
    if (fib2_decode_entry(data + t.dir_position + 4 + size_t(i) * FIB2_ENTRY_SIZE, t.unpacked,
                          &entries[i]) != FIBDIR_OK) {
      *error = fibdir_message(FIBDIR_CORRUPT);
      return false;
    }
  // The packed stream lies before the directory; the copy codec stops after U bytes.
  std::vector<uint8_t> unpacked;
  size_t packed = size_t(t.dir_position);
  if (t.codec == 0 && packed > t.unpacked) packed = t.unpacked;
  decode_limited(t.codec, data, packed, t.unpacked, unpacked);
  for (const Fib2Entry& e : entries) {
    // Decoding may stop short of U, so entries are measured against what really came out. The sum
    // is taken in 64 bits: 0xFFFFFFF0 + 0x20 would be 0x10 in 32.
    if (uint64_t(e.offset) + e.length > unpacked.size()) {
      *error = std::string("member ") + e.name + " lies past the end of the packed data";
      return false;
    }
    c->members.push_back({e.name, {unpacked.begin() + e.offset, unpacked.begin() + e.offset + e.length}});
  }
  return true;
}

// Members are stored plain, so each is copied straight from its place in the file. The caller must
// have made sure that `size` covers the trailer. The loop ends at the first bad entry, and members
// before it stay in *c although the result is false.
bool read_igl1(const uint8_t* data, size_t size, ArchiveContents* c, std::string* error) {
  Igl1Trailer t{};
  FibDirResult r = igl1_check_trailer(data + size - IGL1_TRAILER_SIZE, size, &t);
  uint32_t count = 0;
  if (r == FIBDIR_OK) {
    count = fib_u32(data + t.dir_position);
    r = igl1_check_count(t, count);
  }
  for (uint32_t i = 0; r == FIBDIR_OK && i < count; ++i) {
    Igl1Entry e{};
    r = igl1_decode_entry(data + t.dir_position + 4 + size_t(i) * IGL1_ENTRY_SIZE, t, size, &e);
    if (r == FIBDIR_OK) c->members.push_back({e.name, {data + e.start, data + e.start + e.length}});
  }
  if (r != FIBDIR_OK) {
    *error = fibdir_message(r);
    return false;
  }
  c->format = "IGL1";
  c->codec = "NONE";
  return true;
}

}  // namespace

// Goes on after short writes and interruptions until all n bytes are out. On false, errno holds
// the reason and part of the bytes may already be written. A write of 0 sets no errno, so ENOSPC
// is given.
bool archive_write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Gives an empty string for a usable name, else the reason. A name may take all 64 bytes of the
// entry's field, with no NUL behind it.
std::string archive_fib2_name_problem(const std::string& name) {
  if (name.empty()) return "empty member name";
  if (name.size() > size_t(FIB2_NAME_SIZE))
    return "member name \"" + name + "\" is longer than 64 bytes";
  if (name.find('\\') != std::string::npos) return "member name \"" + name + "\" holds a backslash";
  size_t start = 0;
  for (;;) {
    // Splits at the slashes: "maps/a.dat" gives "maps" and "a.dat" and passes, while "/a", "a//b"
    // and "a/" each give an empty part and are refused, as is "../a".
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..")
      return "member name \"" + name + "\" is not a relative path of plain names";
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return "";
}

// Gives an empty string for a good name. The split is at the first dot, so "A.B.C" has the
// extension "B.C"; that is short enough, but the character loop finds its dot and refuses it.
// "FILE" passes and "FILE." does not.
std::string archive_igl1_name_problem(const std::string& name) {
  std::string why = "member name \"" + name + "\" is not an 8.3 name";
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty()))
    return why;
  for (char ch : base + ext)
    if (ch <= ' ' || ch == '.' || ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' ||
        static_cast<unsigned char>(ch) >= 0x7F)
      return why;
  return "";
}

// The layout is the packed stream, the member count, 72-byte entries (64 name, 4 length, 4 offset)
// and a 16-byte trailer. The members are joined and packed as one stream, so offsets count in the
// unpacked bytes. Nothing touches the disk until the whole image is ready.
bool archive_write_fib2(const std::string& out_path, const std::vector<ArchiveMember>& members,
                        const char* codec, std::string* error) {
  int index = codec && std::strlen(codec) == 4 ? codec_find(codec) : -1;
  if (index < 0) {
    *error = std::string("unknown codec ") + (codec ? codec : "(none)");
    return false;
  }
  std::vector<uint8_t> unpacked;
  for (const ArchiveMember& m : members) {
    std::string problem = archive_fib2_name_problem(m.name);
    if (!problem.empty()) {
      *error = problem;
      return false;
    }
    unpacked.insert(unpacked.end(), m.data.begin(), m.data.end());
    // U and the offsets are 32-bit fields, so the total must fit; this also keeps `offset` below
    // from wrapping.
    if (unpacked.size() > 0xFFFFFFFFu) {
      *error = "members larger than 4 GB together";
      return false;
    }
  }
  std::vector<uint8_t> out;
  codec_encode_buffer(codec_table[index].id, unpacked.data(), unpacked.size(), out);
  size_t directory = out.size();
  put_u32(out, uint32_t(members.size()));
  uint32_t offset = 0;
  for (const ArchiveMember& m : members) {
    uint8_t name[FIB2_NAME_SIZE] = {};
    std::memcpy(name, m.name.data(), m.name.size());
    out.insert(out.end(), name, name + FIB2_NAME_SIZE);
    put_u32(out, uint32_t(m.data.size()));
    put_u32(out, offset);
    offset += uint32_t(m.data.size());
  }
  size_t length = out.size() + FIB2_TRAILER_SIZE;
  out.insert(out.end(), {'F', 'I', 'B', '2'});
  // The directory position is stored as a negative distance from the end of the file. With 1000
  // packed bytes and two members the length is 1000 + 4 + 144 + 16 = 1164, so -164 is written.
  put_u32(out, uint32_t(int32_t(int64_t(directory) - int64_t(length))));
  out.insert(out.end(), codec_table[index].id, codec_table[index].id + 4);
  put_u32(out, uint32_t(unpacked.size()));
  return write_whole(out_path, out, error);
}

// The layout is the members' bytes one after another, the member count, the entries and an 8-byte
// trailer; nothing is compressed.
bool archive_write_igl1(const std::string& out_path, const std::vector<ArchiveMember>& members,
                        std::string* error) {
  std::vector<uint8_t> out;
  for (const ArchiveMember& m : members) {
    std::string problem = archive_igl1_name_problem(m.name);
    if (!problem.empty()) {
      *error = problem;
      return false;
    }
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  size_t directory = out.size();
  // Needed before the entries are written, since each holds its start counted back from the end of
  // the file: the first member of a 500-byte archive gets -500.
  size_t length = directory + 4 + IGL1_ENTRY_SIZE * members.size() + IGL1_TRAILER_SIZE;
  // Beyond this those distances would not fit a signed 32-bit field.
  if (length > 0x7FFFFFFFu) {
    *error = "archive larger than 2 GB";
    return false;
  }
  put_u32(out, uint32_t(members.size()));
  size_t start = 0;
  for (const ArchiveMember& m : members) {
    uint8_t name[IGL1_NAME_SIZE] = {};
    std::memcpy(name, m.name.data(), m.name.size());
    out.insert(out.end(), name, name + IGL1_NAME_SIZE);
    put_u32(out, uint32_t(m.data.size()));
    put_u32(out, uint32_t(int32_t(int64_t(start) - int64_t(length))));
    start += m.data.size();
  }
  out.insert(out.end(), {'I', 'G', 'L', '1'});
  put_u32(out, uint32_t(int32_t(int64_t(directory) - int64_t(length))));
  return write_whole(out_path, out, error);
}

namespace {

// The directory of a file of `length` bytes open on `fd`, read with nothing but pread.
bool read_directory(int fd, uint64_t length, ArchiveDirectory* d, std::string* error) {
  // The file's last bytes go to the right end of tail, so an IGL1 trailer is at tail + 8 whatever
  // the length: a 10-byte file fills tail + 6 onward and the front stays zero.
  uint8_t tail[FIB2_TRAILER_SIZE] = {};
  const size_t n = length < sizeof tail ? size_t(length) : sizeof tail;
  if (!read_at(fd, length - n, tail + sizeof tail - n, n)) {
    *error = std::string("cannot read its trailer: ") + std::strerror(errno);
    return false;
  }
  // Set once the tail is in, so a caller can tell an unreadable file from one whose directory was
  // refused.
  d->file_read = true;
  const bool igl1 = n >= size_t(IGL1_TRAILER_SIZE) && std::memcmp(tail + 8, "IGL1", 4) == 0;
  // The format name comes from the magic alone and stays set if a later check fails.
  if (igl1) d->format = "IGL1";
  else if (n == sizeof tail && std::memcmp(tail, "FIB2", 4) == 0) d->format = "FIB2";
  else if (n == sizeof tail && std::memcmp(tail, "FIB1", 4) == 0) d->format = "FIB1";
  Fib2Trailer f{};
  Igl1Trailer g{};
  FibDirResult r = igl1 ? igl1_check_trailer(tail + 8, length, &g) : fib2_check_trailer(tail, length, &f);
  const uint64_t at = igl1 ? g.dir_position : f.dir_position;
  uint8_t raw_count[4];
  uint32_t count = 0;
  if (r == FIBDIR_OK) {
    if (!read_at(fd, at, raw_count, 4)) r = FIBDIR_CORRUPT;
    count = fib_u32(raw_count);
  }
  if (r == FIBDIR_OK) r = igl1 ? igl1_check_count(g, count) : fib2_check_count(f, count);
  const size_t entry = igl1 ? IGL1_ENTRY_SIZE : FIB2_ENTRY_SIZE;
  std::vector<uint8_t> raw(r == FIBDIR_OK ? size_t(count) * entry : 0);
  if (r == FIBDIR_OK && !read_at(fd, at + 4, raw.data(), raw.size())) r = FIBDIR_CORRUPT;
  for (uint32_t i = 0; r == FIBDIR_OK && i < count; ++i) {
    if (igl1) {
      Igl1Entry e{};
      r = igl1_decode_entry(raw.data() + size_t(i) * entry, g, length, &e);
      d->entries.push_back({e.name, e.length, e.start});
    } else {
      Fib2Entry e{};
      r = fib2_decode_entry(raw.data() + size_t(i) * entry, f.unpacked, &e);
      d->entries.push_back({e.name, e.length, e.offset});
    }
  }
  if (r != FIBDIR_OK) {
    d->entries.clear();
    *error = fibdir_message(r);
    return false;
  }
  d->codec = igl1 ? "NONE" : std::string(codec_table[f.codec].id, 4);
  if (igl1) {
    // IGL1 data starts at file position 0, so an entry's start is also its offset in the streamed
    // bytes, just as a FIB2 offset is.
    d->packed = d->unpacked = g.dir_position;
  } else {
    // The packed stream lies before the directory; stored bytes past U are not the members'.
    d->packed = f.codec == 0 && f.dir_position > f.unpacked ? f.unpacked : f.dir_position;
    d->unpacked = f.unpacked;
  }
  return true;
}

// The archive file opened for reading, regular files only: -1 with *error set otherwise. Not
// blocking, so that a FIFO given as the archive is refused rather than waited on.
int open_archive(const std::string& path, uint64_t* length, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = reason("cannot open", path, errno);
    return -1;
  }
  struct stat st;
  // Asked of the open descriptor, not the path, so the answer is about the very file that will be
  // read.
  bool ok = fstat(fd, &st) == 0;
  if (!ok) *error = reason("cannot read", path, errno);
  else if (!S_ISREG(st.st_mode)) *error = path + ": not a regular file";
  if (!ok || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  *length = uint64_t(st.st_size);
  return fd;
}

// Streaming. The file's bytes come in through one block and the decoded bytes gather in
// another, which goes to `take` when full. A stream is stopped (by `take`, or by a read that
// fails) by unwinding out of the codec, whose tables are given back on every way out; these
// two exceptions never leave this file.
struct StreamStopped {};
struct StreamUnreadable {
  int error;
};

constexpr size_t STREAM_BLOCK = 65536;

struct Stream {
  int fd = -1;
  uint64_t in_at = 0;   // the next file position to read
  uint64_t in_end = 0;  // where the bytes to read end
  size_t in_pos = 0, in_len = 0;
  uint8_t in[STREAM_BLOCK];
  size_t out_len = 0;
  uint8_t out[STREAM_BLOCK];
  uint64_t sent = 0;   // bytes handed to take
  uint64_t limit = 0;  // U: more output is a damaged stream
  const ArchiveTake* take = nullptr;
};
Stream* stream = nullptr;

// The next block of the file; false at the end of the bytes to read (a file cut short ends
// there too).
bool refill() {
  Stream& s = *stream;
  if (s.in_at >= s.in_end) return false;
  const size_t want = s.in_end - s.in_at < STREAM_BLOCK ? size_t(s.in_end - s.in_at) : STREAM_BLOCK;
  ssize_t n;
  do n = ::pread(s.fd, s.in, want, off_t(s.in_at));
  while (n < 0 && errno == EINTR);
  if (n < 0) throw StreamUnreadable{errno};
  if (n == 0) {
    // Moves the end to here, so later calls return false without reading again.
    s.in_end = s.in_at;
    return false;
  }
  s.in_at += uint64_t(n);
  s.in_pos = 0;
  s.in_len = size_t(n);
  return true;
}

void hand_over(const uint8_t* bytes, size_t count) {
  stream->sent += count;
  if (count > 0 && !(*stream->take)(bytes, count)) throw StreamStopped{};
}

void hand_over_gathered() {
  const size_t n = stream->out_len;
  // Cleared first, since hand_over adds these bytes to `sent` and room() subtracts both. It also
  // keeps them from going out twice if take stops the stream.
  stream->out_len = 0;
  hand_over(stream->out, n);
}

// More than a test: when the current block is used up it loads the next one over it, so a pointer
// from stream_read_block is good only until then.
int stream_at_end() { return stream->in_pos >= stream->in_len && !refill(); }
size_t stream_read_block(const uint8_t** bytes) {
  if (stream_at_end()) return 0;
  *bytes = stream->in + stream->in_pos;
  const size_t n = stream->in_len - stream->in_pos;
  stream->in_pos = stream->in_len;
  return n;
}
int stream_read_byte() { return stream_at_end() ? 0 : stream->in[stream->in_pos++]; }
void stream_rewind() {
  stream->in_at = 0;
  stream->in_pos = stream->in_len = 0;
}
// Decoded bytes beyond U: what fits is handed over, then the overflow is reported.
uint64_t room() { return stream->limit - stream->sent - stream->out_len; }
void stream_write_byte(int b) {
  if (room() == 0) {
    hand_over_gathered();
    codec_abort(CODEC_EXIT_DAMAGED, "CODEC tried to write too many bytes.\n");
  }
  stream->out[stream->out_len++] = uint8_t(b);
  if (stream->out_len == STREAM_BLOCK) hand_over_gathered();
}
void stream_write_block(const uint8_t* bytes, size_t count) {
  // Gathered bytes go first to keep the order. With a limit of 100, 60 sent and 30 gathered there
  // is room for 10: a block of 25 sends the 30, then 10, then reports the overflow.
  const size_t n = count < room() ? count : size_t(room());
  hand_over_gathered();
  hand_over(bytes, n);
  if (n < count) codec_abort(CODEC_EXIT_DAMAGED, "CODEC tried to write too many bytes.\n");
}

// The stream's state is put back on every way out, also when a fault report unwinds.
struct StreamInUse {
  explicit StreamInUse(Stream* s) { stream = s; }
  ~StreamInUse() {
    ::close(stream->fd);
    stream = nullptr;
    codec_io = {};
  }
};

}  // namespace

// A false result may still leave file_read and the format set, but no entries.
bool archive_read_directory(const std::string& path, ArchiveDirectory* directory, std::string* error) {
  *directory = {};
  uint64_t length = 0;
  const int fd = open_archive(path, &length, error);
  if (fd < 0) return false;
  const bool ok = read_directory(fd, length, directory, error);
  ::close(fd);
  return ok;
}

// Passes the unpacked bytes to take in order, block by block; `directory` must describe this same
// file. A file that ends early can still give true, so *length has to be compared with
// directory.unpacked. A fault report that unwinds out of the codec is not caught here and goes on
// to the caller.
bool archive_stream(const std::string& path, const ArchiveDirectory& directory, const ArchiveTake& take,
                    uint64_t* length, std::string* error) {
  *length = 0;
  uint64_t file_length = 0;
  const int fd = open_archive(path, &file_length, error);
  if (fd < 0) return false;
  const auto s = std::make_unique<Stream>();
  s->fd = fd;
  s->in_end = directory.packed;
  s->limit = directory.unpacked;
  s->take = &take;
  // Made after `s`, so it is destroyed first and can still close the descriptor held in the
  // stream.
  StreamInUse in_use(s.get());
  const int codec = directory.format == "FIB2" ? codec_find(directory.codec.c_str()) : 0;
  try {
    if (codec <= 0) {
      // IGL1 members and a FIB2 archive stored with NONE: the file's bytes as they are.
      while (s->sent < s->limit && refill()) hand_over(s->in, s->in_len);
    } else {
      codec_io = {.at_end = stream_at_end, .read_byte = stream_read_byte, .write_byte = stream_write_byte,
                  .rewind = stream_rewind, .write_block = stream_write_block, .read_block = stream_read_block};
      codec_table[codec].decode();
      hand_over_gathered();
    }
  } catch (const StreamStopped&) {
    // take asked to stop, so *error is left as it was.
    return false;
  } catch (const StreamUnreadable& e) {
    *error = reason("cannot read", path, e.error);
    return false;
  }
  *length = s->sent;
  return true;
}


bool archive_read_bytes(const uint8_t* data, size_t size, ArchiveContents* contents,
                        std::string* error) {
  *contents = {};
  // The size is tested first so that memcmp stays inside the data. Whatever lacks the IGL1 mark
  // goes to read_fib2, whose trailer check words the error.
  if (size >= IGL1_TRAILER_SIZE && std::memcmp(data + size - IGL1_TRAILER_SIZE, "IGL1", 4) == 0)
    return read_igl1(data, size, contents, error);
  return read_fib2(data, size, contents, error);
}

bool archive_read(const std::string& path, ArchiveContents* contents, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) {
    *error = reason("cannot open", path, errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // fread gives 0 at the end and on an error alike, so ferror decides; errno is saved before
  // fclose can change it.
  bool failed = std::ferror(f);
  const int failure = errno;
  std::fclose(f);
  if (failed) {
    *error = reason("cannot read", path, failure);
    return false;
  }
  return archive_read_bytes(bytes.data(), bytes.size(), contents, error);
}
