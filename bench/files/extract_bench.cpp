// kivpack extract set beside Debian's uncompress on the same data, file to file, in one run:
// a large LZW1 archive of four members (text, a picture-like gradient, noise, a sparse block)
// and their concatenation packed with compress. Each tool runs as a child process, in turns,
// and its wall time and peak memory (getrusage of the child) are kept; the best of the runs
// is shown with the goals beside it.
//
// usage: bench_extract [MEGABYTES]   (the data's size, default 192)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/archive.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int RUNS = 3;
constexpr double MB = 1024.0 * 1024.0;

Bytes text_like(size_t size, uint32_t seed) {
  static const char* words[] = {"the ", "palette ", "fades ", "into ", "black ", "while ", "stars ",
                                "rotate ", "slowly\n", "and ", "music ", "plays ", "0x3F, ", "63, "};
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size + 16);
  while (out.size() < size) {
    const char* w = words[rng() % 14];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(size);
  return out;
}

// Rows of 320 palette indexes: soft gradients with a little noise, as the show's pictures.
Bytes picture_like(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) {
    const size_t x = i % 320, y = (i / 320) % 200;
    out[i] = uint8_t((x / 5 + y / 4 + (rng() % 4 == 0 ? rng() % 3 : 0)) & 255);
  }
  return out;
}

Bytes noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

Bytes sparse(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size, 0);
  for (size_t i = 0; i < size; i += 1 + rng() % 4096) out[i] = uint8_t(rng());
  return out;
}

struct Child {
  double seconds = 0;
  long peak_kb = 0;
  int status = -1;
};

// Runs argv with standard output to `out` (or /dev/null) and waits for it.
Child run(const std::vector<std::string>& argv, const std::string& out) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  Child c;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return c;
  c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  c.peak_kb = usage.ru_maxrss;
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return c;
}

bool same_file(const fs::path& a, const Bytes& b) {
  std::ifstream in(a, std::ios::binary);
  Bytes got((std::istreambuf_iterator<char>(in)), {});
  return got == b;
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 192;
  if (!(megabytes > 0)) {
    std::fprintf(stderr, "usage: bench_extract [MEGABYTES]\n");
    return 2;
  }
  const std::string kivpack = std::string(KIV_BINARY_DIR) + "/tools/kivpack/kivpack";
  const fs::path dir = fs::temp_directory_path() / ("kiv_bench_extract_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const size_t total = size_t(megabytes * MB);
  // The members are made again to check the extraction: the data is given back before the
  // children run, as a child's peak memory counts the pages of the process it was forked from.
  struct Member {
    const char* name;
    Bytes (*make)(size_t size, uint32_t seed);
    size_t size;
  };
  const Member plan[] = {
      {"data/text.txt", text_like, total / 2},
      {"data/picture.raw", picture_like, total / 4},
      {"noise.bin", noise, total / 8},
      {"sparse.bin", sparse, total - total / 2 - total / 4 - total / 8},
  };
  size_t largest = 0;
  const fs::path archive = dir / "BIG.FIB";
  {
    std::vector<ArchiveMember> members;
    Bytes all;
    for (uint32_t i = 0; i < 4; ++i) {
      members.push_back({plan[i].name, plan[i].make(plan[i].size, i + 1)});
      largest = std::max(largest, plan[i].size);
      all.insert(all.end(), members.back().data.begin(), members.back().data.end());
    }
    std::string error;
    if (!archive_write_fib2(archive.string(), members, "LZW1", &error)) {
      std::fprintf(stderr, "bench_extract: %s\n", error.c_str());
      return 1;
    }
    write_file(dir / "all.dat", all);
  }
  if (run({"compress", "-f", (dir / "all.dat").string()}, "").status != 0) {
    std::fprintf(stderr, "bench_extract: compress is not installed (ncompress)\n");
    fs::remove_all(dir);
    return 1;
  }
  std::printf("data %.1f MB in 4 members (largest %.1f MB); LZW1 archive %.1f MB, compress %.1f MB\n",
              double(total) / MB, double(largest) / MB, double(fs::file_size(archive)) / MB,
              double(fs::file_size(dir / "all.dat.Z")) / MB);

  Child theirs{1e9, 0, 0}, ours{1e9, 0, 0};
  long theirs_peak = 0, ours_peak = 0;
  for (int i = 0; i < RUNS; ++i) {
    const Child u = run({"uncompress", "-c", (dir / "all.dat.Z").string()}, (dir / "all.out").string());
    fs::remove_all(dir / "out");
    const Child k = run({kivpack, "extract", archive.string(), (dir / "out").string()}, "");
    if (u.status != 0 || k.status != 0) {
      std::fprintf(stderr, "bench_extract: uncompress ended with %d, kivpack with %d\n", u.status, k.status);
      fs::remove_all(dir);
      return 1;
    }
    theirs.seconds = std::min(theirs.seconds, u.seconds);
    ours.seconds = std::min(ours.seconds, k.seconds);
    theirs_peak = std::max(theirs_peak, u.peak_kb);
    ours_peak = std::max(ours_peak, k.peak_kb);
  }
  bool whole = true;
  for (uint32_t i = 0; i < 4; ++i) whole = whole && same_file(dir / "out" / plan[i].name, plan[i].make(plan[i].size, i + 1));
  fs::remove_all(dir);
  if (!whole) {
    std::fprintf(stderr, "bench_extract: the extracted members differ from the data\n");
    return 1;
  }
  const double limit_mb = double(largest) / MB + 16;
  std::printf("uncompress      %8.1f ms  peak %7.1f MB\n", 1000 * theirs.seconds, double(theirs_peak) / 1024);
  std::printf("kivpack extract %8.1f ms  peak %7.1f MB\n", 1000 * ours.seconds, double(ours_peak) / 1024);
  std::printf("extract over uncompress %.2f (goal: at most 1.00, best of %d runs each)\n",
              ours.seconds / theirs.seconds, RUNS);
  std::printf("extract peak %.1f MB (goal: at most the largest member + 16 MB = %.1f MB)\n",
              double(ours_peak) / 1024, limit_mb);
  return 0;
}
