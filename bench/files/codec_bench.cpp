// Decode speed of the codecs, and the cost of opening a member of a resident archive.
// LZW1 is set beside Debian's uncompress on the same 2 MB text-like input.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/codec.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/sysmem.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text_like(size_t size) {
  static const char* words[] = {"the ", "palette ", "fades ", "into ", "black ", "while ", "stars ",
                                "rotate ", "slowly\n", "and ", "music ", "plays ", "0x3F, ", "63, "};
  std::mt19937 rng(11);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[rng() % 14];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(size);
  return out;
}

const Bytes& input() {
  static Bytes text = text_like(2 << 20);
  return text;
}

void decode_bench(benchmark::State& state, const char* id) {
  Bytes packed;
  codec_encode_buffer(id, input().data(), input().size(), packed);
  Bytes out;
  out.reserve(input().size());
  for (auto _ : state) {
    out.clear();
    codec_decode_buffer(id, packed.data(), packed.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input().size()));
  state.counters["ratio"] = double(packed.size()) / double(input().size());
}

void BM_DecodeLzw1(benchmark::State& state) { decode_bench(state, "LZW1"); }
void BM_DecodeHuff(benchmark::State& state) { decode_bench(state, "HUFF"); }
BENCHMARK(BM_DecodeLzw1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeHuff)->Unit(benchmark::kMillisecond);

// Debian's uncompress on the same input packed with compress, both file to file: the counter
// "ours_over_theirs" is the wall time of our LZW1 decode (codec_decode_file, in-process) over
// that of an uncompress child process, summed over the runs (at most 1.0 is the goal).
void BM_UncompressCompared(benchmark::State& state) {
  std::string dir = std::filesystem::temp_directory_path() / ("kiv_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string raw = dir + "/in";
  FILE* f = std::fopen(raw.c_str(), "wb");
  std::fwrite(input().data(), 1, input().size(), f);
  std::fclose(f);
  if (std::system(("compress -f " + raw + " 2>/dev/null").c_str()) != 0) {
    state.SkipWithError("compress is not installed (ncompress)");
    std::filesystem::remove_all(dir);
    return;
  }
  Bytes packed;
  codec_encode_buffer("LZW1", input().data(), input().size(), packed);
  const std::string ours_in = dir + "/in.lzw", ours_out = dir + "/ours.out";
  f = std::fopen(ours_in.c_str(), "wb");
  std::fwrite(packed.data(), 1, packed.size(), f);
  std::fclose(f);
  double theirs = 0, ours = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(("uncompress -c " + raw + ".Z > " + raw + ".out").c_str());
    auto t1 = std::chrono::steady_clock::now();
    FILE* in = std::fopen(ours_in.c_str(), "rb");
    FILE* out = std::fopen(ours_out.c_str(), "wb");
    codec_decode_file("LZW1", in, out);
    std::fclose(in);
    std::fclose(out);
    auto t2 = std::chrono::steady_clock::now();
    if (rc != 0) state.SkipWithError("uncompress failed");
    theirs += std::chrono::duration<double>(t1 - t0).count();
    ours += std::chrono::duration<double>(t2 - t1).count();
  }
  if (std::filesystem::file_size(ours_out) != input().size()) state.SkipWithError("our decode is short");
  state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
  state.counters["uncompress_ms"] = 1000 * theirs / double(state.iterations());
  state.counters["ours_over_theirs"] = ours / theirs;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UncompressCompared)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening, reading and closing a member of an archive that is already resident: a lookup and
// a copy, no decoding.
void BM_OpenResidentMember(benchmark::State& state) {
  std::string dir = std::filesystem::temp_directory_path() / ("kiv_bench_fib_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::vector<ArchiveMember> members;
  for (int i = 0; i < 50; ++i) members.push_back({"root/m" + std::to_string(i), Bytes(20000, uint8_t(i))});
  std::string error;
  archive_write_fib2("ROOT.FIB", members, "LZW1", &error);
  init_mem();
  init_filelib();
  file_close(file_open("root/m0"));  // makes the archive resident
  static uint8_t buf[20000];
  for (auto _ : state) {
    int h = file_open("ROOT/M49");
    benchmark::DoNotOptimize(file_read(h, buf, sizeof buf));
    file_close(h);
  }
  reset_filelib();
  reset_mem();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenResidentMember);

}  // namespace

BENCHMARK_MAIN();
