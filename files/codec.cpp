// The codec table, the copy codec and the operations that run a codec over files or memory.
#include "files/codec.h"

#include <cstring>

#include "kernel/syserror.h"
#include "platform/pc_dos.h"

// Finds a codec by its four-character id and runs it from one FILE to another or from memory to
// memory. A run looks up the table entry, points the static stream state at its input and output,
// fills codec_io and calls the entry's encode or decode, which reaches the data through those
// functions. That state exists once per process, so a run started inside another would take over
// its input and output.
[[maybe_unused]] static const char rcsid[] = "$Id: CODEC.C 1.7 1996/03/02 14:40:51 zorvath Exp $";

const Codec codec_table[CODEC_COUNT] = {
    {.id = {'N', 'O', 'N', 'E'}, .name = "No CODEC", .encode = copy_codec, .decode = copy_codec},
    {.id = {'H', 'U', 'F', 'F'}, .name = "Huffman CODEC", .encode = huff_encode, .decode = huff_decode},
    {.id = {'L', 'Z', 'W', '1'}, .name = "LZW CODEC", .encode = lzw_encode, .decode = lzw_decode},
};

CodecStreams codec_io = {};

void codec_abort(int status, const char* message) {
  sys_call_error_trap(status, message);
  if (message) std::fputs(message, stderr);
  pc_exit(status);
}

void codec_write_block(const uint8_t* bytes, size_t count) {
  if (codec_io.write_block) {
    codec_io.write_block(bytes, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) codec_io.write_byte(bytes[i]);
}

// The table's ids have no terminator, so exactly four bytes are compared.
int codec_find(const char id[4]) {
  for (int i = 0; i < CODEC_COUNT; ++i)
    if (std::memcmp(codec_table[i].id, id, 4) == 0) return i;
  return -1;
}

void copy_codec() {
  codec_io.rewind();
  while (!codec_io.at_end()) codec_io.write_byte(codec_io.read_byte());
}

// File streams: the input is read with one byte held back so that at_end can answer.
namespace {

FILE* in_file = nullptr;
FILE* out_file = nullptr;
// The byte read ahead, 0 to 255, or -1 when there is none.
int held = -1;

// Only a read shows whether a FILE has ended, so the byte fetched here waits in `held` for
// file_read_byte; asking twice takes no second byte.
int file_at_end() {
  if (held >= 0) return 0;
  held = getc_unlocked(in_file);  // codecs run in the main flow only
  return held < 0;
}
int file_read_byte() {
  if (held >= 0) {
    int b = held;
    held = -1;
    return b;
  }
  int b = getc_unlocked(in_file);
  return b < 0 ? 0 : b;
}
void file_write_byte(int b) { std::fputc(b, out_file); }
void file_write_block(const uint8_t* bytes, size_t count) { std::fwrite(bytes, 1, count, out_file); }
void file_rewind() {
  std::rewind(in_file);
  // A byte still held comes from the old position and would otherwise be delivered ahead of the
  // first one.
  held = -1;
}

int run_on_files(const char id[4], FILE* in, FILE* out, bool encode) {
  int index = codec_find(id);
  if (index < 0) return 0;
  in_file = in;
  out_file = out;
  held = -1;
  codec_io = {.at_end = file_at_end, .read_byte = file_read_byte,
              .write_byte = file_write_byte, .rewind = file_rewind, .write_block = file_write_block,
              .read_block = nullptr};
  if (encode)
    codec_table[index].encode();
  else
    codec_table[index].decode();
  return 1;
}

// Memory streams.
const uint8_t* in_data = nullptr;
size_t in_size = 0;
size_t in_pos = 0;
std::vector<uint8_t>* out_data = nullptr;

int mem_at_end() { return in_pos >= in_size; }
int mem_read_byte() { return in_pos < in_size ? in_data[in_pos++] : 0; }
void mem_write_byte(int b) { out_data->push_back(uint8_t(b)); }
void mem_write_block(const uint8_t* bytes, size_t count) { out_data->insert(out_data->end(), bytes, bytes + count); }
void mem_rewind() { in_pos = 0; }
// Hands over all that is left in one piece, uncopied: with 10 bytes and in_pos at 4 it returns 6,
// and the next call returns 0.
size_t mem_read_block(const uint8_t** bytes) {
  *bytes = in_data + in_pos;
  const size_t n = in_size - in_pos;
  in_pos = in_size;
  return n;
}

// `in` must not point into `out`, which may move its storage as it grows.
int run_on_memory(const char id[4], const uint8_t* in, size_t size, std::vector<uint8_t>& out,
                  bool encode) {
  int index = codec_find(id);
  if (index < 0) return 0;
  in_data = in;
  in_size = size;
  in_pos = 0;
  out_data = &out;
  codec_io = {.at_end = mem_at_end, .read_byte = mem_read_byte, .write_byte = mem_write_byte,
              .rewind = mem_rewind, .write_block = mem_write_block, .read_block = mem_read_block};
  if (encode)
    codec_table[index].encode();
  else
    codec_table[index].decode();
  // The vector is the caller's, so no pointer to it is kept after the run.
  out_data = nullptr;
  return 1;
}

}  // namespace

int codec_encode_file(const char id[4], FILE* in, FILE* out) { return run_on_files(id, in, out, true); }
int codec_decode_file(const char id[4], FILE* in, FILE* out) { return run_on_files(id, in, out, false); }

int codec_encode_buffer(const char id[4], const uint8_t* in, size_t size, std::vector<uint8_t>& out) {
  return run_on_memory(id, in, size, out, true);
}
int codec_decode_buffer(const char id[4], const uint8_t* in, size_t size, std::vector<uint8_t>& out) {
  return run_on_memory(id, in, size, out, false);
}
