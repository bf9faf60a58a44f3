// kivpack: lists, extracts and creates FIB2 and IGL1 archives with the file library's codecs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/archive.h"

namespace fs = std::filesystem;

namespace {

const char usage[] =
    "usage: kivpack list ARCHIVE\n"
    "       kivpack extract ARCHIVE [DIR]\n"
    "       kivpack create --fib2 --codec NONE|HUFF|LZW1 [-C DIR] OUT PATH...\n"
    "       kivpack create --igl1 [-C DIR] OUT PATH...\n"
    "Member names are the PATHs as given (relative to DIR with -C); a folder adds the files\n"
    "under it. FIB2 names are relative paths of at most 64 bytes; IGL1 names are 8.3 names.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "kivpack: %s\n", message.c_str());
  return 1;
}

bool read_file(const fs::path& path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// "./a/./b" -> "a/b": the name as the archive stores it.
std::string member_name(const fs::path& relative) {
  std::string name;
  for (const fs::path& part : relative) {
    if (part == ".") continue;
    if (!name.empty()) name += '/';
    name += part.string();
  }
  return name;
}

bool gather(const fs::path& base, const std::string& arg, std::vector<ArchiveMember>* members,
            std::string* error) {
  fs::path full = base / arg;
  std::error_code ec;
  std::vector<fs::path> files;
  if (fs::is_directory(full, ec)) {
    for (auto it = fs::recursive_directory_iterator(full, ec); !ec && it != fs::end(it); it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
  } else if (fs::is_regular_file(full, ec)) {
    files.push_back(full);
  } else {
    *error = "no such file or folder: " + full.string();
    return false;
  }
  for (const fs::path& file : files) {
    ArchiveMember m;
    m.name = member_name(fs::path(arg) / file.lexically_relative(full));
    if (file == full) m.name = member_name(fs::path(arg));
    if (!read_file(file, &m.data)) {
      *error = "cannot read " + file.string();
      return false;
    }
    members->push_back(std::move(m));
  }
  return true;
}

int create(int argc, char** argv) {
  std::string format, codec = "", base = ".";
  int i = 0;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    std::string opt = argv[i];
    if (opt == "--fib2" || opt == "--igl1") {
      format = opt;
    } else if ((opt == "--codec" || opt == "-C") && i + 1 < argc) {
      (opt == "-C" ? base : codec) = argv[++i];
    } else {
      return fail("unknown option " + opt + "\n" + usage);
    }
  }
  if (format.empty() || argc - i < 2) return fail(std::string("create needs a format, OUT and a PATH\n") + usage);
  if (format == "--fib2" && codec != "NONE" && codec != "HUFF" && codec != "LZW1")
    return fail("--fib2 needs --codec NONE, HUFF or LZW1");
  if (format == "--igl1" && !codec.empty()) return fail("IGL1 archives have no codec");
  std::string out = argv[i++];
  std::vector<ArchiveMember> members;
  std::string error;
  for (; i < argc; ++i)
    if (!gather(base, argv[i], &members, &error)) return fail(error);
  for (const ArchiveMember& m : members) {
    std::string problem = format == "--fib2" ? archive_fib2_name_problem(m.name)
                                              : archive_igl1_name_problem(m.name);
    if (!problem.empty()) return fail(problem);
  }
  bool ok = format == "--fib2" ? archive_write_fib2(out, members, codec.c_str(), &error)
                               : archive_write_igl1(out, members, &error);
  return ok ? 0 : fail(error);
}

int list(const char* path) {
  ArchiveContents c;
  std::string error;
  if (!archive_read(path, &c, &error)) return fail(std::string(path) + ": " + error);
  size_t total = 0;
  for (const ArchiveMember& m : c.members) total += m.data.size();
  std::printf("%s %s, %zu members, %zu bytes\n", c.format.c_str(), c.codec.c_str(), c.members.size(), total);
  for (const ArchiveMember& m : c.members) std::printf("%10zu  %s\n", m.data.size(), m.name.c_str());
  return 0;
}

// A stored name may come from anyone: only plain relative names are written, inside DIR.
bool safe_relative(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

int extract(const char* path, const char* dir) {
  ArchiveContents c;
  std::string error;
  if (!archive_read(path, &c, &error)) return fail(std::string(path) + ": " + error);
  int refused = 0;
  for (const ArchiveMember& m : c.members) {
    if (!safe_relative(m.name)) {
      std::fprintf(stderr, "kivpack: refusing member \"%s\": not a plain relative name\n", m.name.c_str());
      ++refused;
      continue;
    }
    fs::path target = fs::path(dir) / m.name;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    FILE* f = std::fopen(target.c_str(), "wb");
    if (!f) return fail("cannot create " + target.string());
    bool ok = std::fwrite(m.data.data(), 1, m.data.size(), f) == m.data.size();
    if (std::fclose(f) != 0 || !ok) return fail("cannot write " + target.string());
  }
  return refused ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "list" && argc == 3) return list(argv[2]);
  if (command == "extract" && (argc == 3 || argc == 4)) return extract(argv[2], argc == 4 ? argv[3] : ".");
  if (command == "create") return create(argc - 2, argv + 2);
  if (command == "--help" || command == "-h") {
    std::fputs(usage, stdout);
    return 0;
  }
  std::fputs(usage, stderr);
  return 2;
}
