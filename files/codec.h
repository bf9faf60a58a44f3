// Codec framework: the codec table, the four stream operations and whole-stream encode/decode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// One packing method. encode reads the whole input and writes the packed stream; decode reads a
// packed stream and writes the unpacked bytes. Both work only through codec_io.
struct Codec {
  char id[4];          // "NONE", "HUFF", "LZW1" (no terminator)
  const char* name;    // for messages: "No CODEC", "Huffman CODEC", "LZW CODEC"
  void (*encode)();
  void (*decode)();
};

inline constexpr int CODEC_COUNT = 3;
// The codec table; the index is what an archive record keeps. 0 NONE, 1 HUFF, 2 LZW1.
extern const Codec codec_table[CODEC_COUNT];

// The stream operations a codec runs on, installed by the caller before it runs. One set for
// the whole process, so one codec runs at a time (main flow only).
struct CodecStreams {
  int (*at_end)();            // nonzero when no input byte is left
  int (*read_byte)();         // next input byte; only after at_end answered zero
  void (*write_byte)(int b);  // one output byte
  void (*rewind)();           // input back to its first byte
  // Optional: `count` output bytes at once, the same as write_byte for each in turn. When it is
  // set, a decoder may gather its output and send it in blocks (so at_end and read_byte must not
  // depend on how much was written); when it is null, every byte goes to write_byte as soon as
  // it is decoded.
  void (*write_block)(const uint8_t* bytes, size_t count);
  // Optional: the next input bytes at once, the same as read_byte would give them one by one:
  // points *bytes at them and returns how many, 0 at the end of the input. A decoder that
  // uses it takes all its input through it (at_end and read_byte are then not called); when it
  // is null, every byte comes through at_end and read_byte.
  size_t (*read_block)(const uint8_t** bytes);
};
extern CodecStreams codec_io;

// Exit statuses of a codec that ends the process itself.
inline constexpr int CODEC_EXIT_MEMORY = 3;   // the platform allocator refused
inline constexpr int CODEC_EXIT_DAMAGED = 4;  // a damaged packed stream
inline constexpr int CODEC_EXIT_FULL = 5;     // an LZW code arrived with the dictionary full

// Called when a codec must end the process: writes `message` (may be null) to standard error and
// ends with `status` through pc_exit. The codec has given its memory back before the call.
// A harness's error trap (sys_set_error_trap) is called first and unwinds instead.
[[noreturn]] void codec_abort(int status, const char* message);

// Sends `count` decoded bytes: through write_block when the streams have one, else byte by byte.
void codec_write_block(const uint8_t* bytes, size_t count);

// Index of the codec whose four id characters equal `id` (case matters), or -1.
int codec_find(const char id[4]);

// File to file: install stream operations on `in` (one-byte look-ahead) and `out`, run the
// codec's encode or decode. 0 when the id is not in the table, else 1.
int codec_encode_file(const char id[4], FILE* in, FILE* out);
int codec_decode_file(const char id[4], FILE* in, FILE* out);

// Memory to memory, for the archive writer, the archive tool and tests: same result as the file
// form. 0 when the id is not in the table, else 1 with the result appended to `out`.
int codec_encode_buffer(const char id[4], const uint8_t* in, size_t size, std::vector<uint8_t>& out);
int codec_decode_buffer(const char id[4], const uint8_t* in, size_t size, std::vector<uint8_t>& out);

// The codecs' operations.
void copy_codec();   // "NONE", both directions
void lzw_encode();   // "LZW1"
void lzw_decode();
void huff_encode();  // "HUFF"
void huff_decode();
