// kivpack: lists, extracts and creates FIB2 and IGL1 archives with the file library's codecs.
//
// An archive comes from anyone. Extraction writes only inside DIR: names that leave it are
// refused, a symbolic link in DIR is never followed (each folder is opened with O_NOFOLLOW,
// and a link where a member goes refuses the extraction before anything is written). The
// members are streamed from the decoder into temporary files, so memory stays small whatever
// the archive's size, and renamed into place once the whole packed stream has been read sound.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/archive.h"
#include "kernel/syserror.h"
#include "tools/cli/cli.h"

namespace fs = std::filesystem;

namespace {

const char usage[] =
    "usage: kivpack list ARCHIVE\n"
    "       kivpack extract ARCHIVE [DIR]\n"
    "       kivpack create --fib2 --codec NONE|HUFF|LZW1 [-C DIR] OUT PATH...\n"
    "       kivpack create --igl1 [-C DIR] OUT PATH...\n"
    "Member names are the PATHs as given (relative to DIR with -C); a folder adds the files\n"
    "under it. FIB2 names are relative paths of at most 64 bytes; IGL1 names are 8.3 names.\n"
    "extract writes only inside DIR: it follows no symbolic link there and refuses an archive\n"
    "whose names clash; the members appear under their names only once the whole archive\n"
    "has been read sound (a damaged one leaves nothing); DIR is made when missing.\n"
    "  --help  this text;  --version  the version\n";

const CliTool kTool = {.name = "kivpack", .usage = usage};

int fail(const std::string& message) {
  std::fprintf(stderr, "kivpack: %s\n", message.c_str());
  return 1;
}

// A name as messages and the listing show it: control characters (and bytes that are not
// UTF-8) as \xHH, a backslash as \\, so that no stored name can drive the terminal.
std::string shown(const std::string& name) {
  std::string out;
  auto hex = [&](unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
  };
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      hex(c);
      i++;
    } else if (c == '\\') {
      out += "\\\\";
      i++;
    } else if (c < 0x80) {
      out += char(c);
      i++;
    } else {
      // A whole UTF-8 sequence is kept unless it is a C1 control (U+0080..U+009F).
      const size_t len = c >= 0xF0 ? (c <= 0xF4 ? 4 : 0) : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      bool whole = len > 0 && i + len <= name.size();
      for (size_t k = 1; whole && k < len; k++) whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
      if (whole && len == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) whole = false;
      if (whole) {
        out.append(name, i, len);
        i += len;
      } else {
        hex(c);
        i++;
      }
    }
  }
  return out;
}

std::string quoted(const std::string& name) { return "\"" + shown(name) + "\""; }

// Two members of one name, or a name that is a file and also a folder of another ("x" and
// "x/y"): no extraction can give both. Empty when the names are fine, else why not.
std::string name_clash(const std::vector<std::string>& names) {
  std::map<std::string, size_t> first;
  for (size_t i = 0; i < names.size(); i++) {
    const auto [at, fresh] = first.emplace(names[i], i);
    if (!fresh)
      return "members " + std::to_string(at->second + 1) + " and " + std::to_string(i + 1) + " are both named " +
             quoted(names[i]);
  }
  for (const std::string& name : names) {
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      const std::string folder = name.substr(0, slash);
      if (first.count(folder))
        return "member " + quoted(folder) + " is a file, and member " + quoted(name) + " needs it as a folder";
    }
  }
  return "";
}

// Why an archive cannot be read: the file's own error, or the library's message about its
// directory with the form kivpack found it to be.
std::string archive_problem(const std::string& path, const ArchiveDirectory& d, const std::string& error) {
  if (!d.file_read) return shown(error);
  if (d.format.empty()) return shown(path) + ": not a FIB2 or IGL1 archive: " + error;
  return shown(path) + ": " + d.format + " archive: " + error;
}

// --- create ---

std::string reason(const std::string& what, const fs::path& path, int error) {
  return what + " " + shown(path.string()) + ": " + std::strerror(error);
}

// A file given to create (or found under a folder given to it): regular files only. Opened
// without blocking, so that a FIFO is refused rather than waited on.
bool read_file(const fs::path& path, std::vector<uint8_t>* out, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = reason("cannot read", path, errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (!ok) *error = reason("cannot read", path, errno);
  if (ok && !S_ISREG(st.st_mode)) {
    *error = shown(path.string()) + ": not a regular file";
    ok = false;
  }
  uint8_t chunk[65536];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = reason("cannot read", path, errno);
      ok = false;
    }
    if (n <= 0) break;
    out->insert(out->end(), chunk, chunk + n);
  }
  ::close(fd);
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
  const fs::path full = base / arg;
  std::error_code ec;
  const fs::file_status status = fs::status(full, ec);
  std::vector<fs::path> files;
  if (fs::is_directory(status)) {
    for (auto it = fs::recursive_directory_iterator(full, ec); !ec && it != fs::end(it); it.increment(ec)) {
      std::error_code kind;  // a dangling link is not a folder: reading it says why it fails
      if (!it->is_directory(kind)) files.push_back(it->path());
    }
    if (ec) {
      *error = reason("cannot read", full, ec.value());
      return false;
    }
    std::sort(files.begin(), files.end());
  } else if (fs::exists(status)) {
    files.push_back(full);
  } else {
    *error = "no such file or folder: " + shown(full.string());
    return false;
  }
  for (const fs::path& file : files) {
    ArchiveMember m;
    m.name = file == full ? member_name(fs::path(arg)) : member_name(fs::path(arg) / file.lexically_relative(full));
    if (!read_file(file, &m.data, error)) return false;
    members->push_back(std::move(m));
  }
  return true;
}

// create FORMAT [CODEC] OUT PATH...: `operands` are OUT and the PATHs.
int create(const std::string& format, const std::string& codec, const std::string& base,
           const std::vector<std::string>& operands) {
  if (format.empty() || operands.size() < 2) return cliUsageError(kTool, "create needs a format, OUT and a PATH");
  if (format == "--fib2" && codec != "NONE" && codec != "HUFF" && codec != "LZW1")
    return cliUsageError(kTool, "--fib2 needs --codec NONE, HUFF or LZW1");
  if (format == "--igl1" && !codec.empty()) return cliUsageError(kTool, "IGL1 archives have no codec");
  const std::string& out = operands[0];
  std::vector<ArchiveMember> members;
  std::string error;
  for (size_t i = 1; i < operands.size(); ++i)
    if (!gather(base, operands[i], &members, &error)) return fail(error);
  std::vector<std::string> names;
  for (const ArchiveMember& m : members) {
    const std::string problem =
        format == "--fib2" ? archive_fib2_name_problem(m.name) : archive_igl1_name_problem(m.name);
    if (!problem.empty()) return fail(problem);
    names.push_back(m.name);
  }
  if (const std::string clash = name_clash(names); !clash.empty()) return fail(clash);
  const bool ok = format == "--fib2" ? archive_write_fib2(out, members, codec.c_str(), &error)
                                     : archive_write_igl1(out, members, &error);
  return ok ? 0 : fail(error);
}

// --- list ---

int list(const char* path) {
  ArchiveDirectory d;
  std::string error;
  if (!archive_read_directory(path, &d, &error)) return fail(archive_problem(path, d, error));
  uint64_t total = 0;
  for (const ArchiveEntry& e : d.entries) total += e.size;
  std::printf("%s %s, %zu members, %llu bytes\n", d.format.c_str(), d.codec.c_str(), d.entries.size(),
              static_cast<unsigned long long>(total));
  for (const ArchiveEntry& e : d.entries) std::printf("%10u  %s\n", e.size, shown(e.name).c_str());
  return 0;
}

// --- extract ---

// A stored name may come from anyone: only plain relative names are written, inside DIR.
bool safe_relative(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::vector<std::string> parts_of(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1)
    parts.push_back(name.substr(start, slash - start));
  parts.push_back(name.substr(start));
  return parts;
}

struct Target {
  int root = -1;        // DIR, opened once
  std::string dir;      // DIR as given, for messages
  std::vector<std::string> made;  // folders this run made, relative to DIR
  bool existed = true;            // DIR was there before this run
  std::string at(const std::string& name) const { return shown(dir) + "/" + shown(name); }
};

// What stands where `name` goes under DIR: a symbolic link on the way, a file where a folder is
// needed, a folder where the member's file goes. Empty when nothing does.
std::string in_the_way(const Target& t, const std::string& name) {
  const std::vector<std::string> parts = parts_of(name);
  std::string path;
  for (size_t i = 0; i < parts.size(); i++) {
    path += (i ? "/" : "") + parts[i];
    struct stat st;
    if (fstatat(t.root, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return "";
    if (S_ISLNK(st.st_mode)) return t.at(path) + " is a symbolic link";
    if (i + 1 < parts.size() && !S_ISDIR(st.st_mode)) return t.at(path) + " is not a folder";
    if (i + 1 == parts.size() && S_ISDIR(st.st_mode)) return t.at(path) + " is a folder";
  }
  return "";
}

// The folder a member goes in, opened as a descriptor: each part made (and noted) or opened,
// never through a symbolic link. -1 with *error set when a part cannot be.
int open_folders(Target& t, const std::string& name, std::string* error) {
  const std::vector<std::string> parts = parts_of(name);
  int at = ::dup(t.root);
  std::string path;
  for (size_t i = 0; at >= 0 && i + 1 < parts.size(); i++) {
    path += (i ? "/" : "") + parts[i];
    if (mkdirat(at, parts[i].c_str(), 0777) == 0) {
      t.made.push_back(path);
    } else if (errno != EEXIST) {
      *error = "cannot create " + t.at(path) + ": " + std::strerror(errno);
      ::close(at);
      return -1;
    }
    const int next = openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int failure = errno;
    ::close(at);
    if (next < 0) {
      *error = "cannot create " + t.at(name) + ": " +
               (failure == ELOOP ? t.at(path) + " is a symbolic link" : std::strerror(failure));
      return -1;
    }
    at = next;
  }
  if (at < 0) *error = "cannot create " + t.at(name) + ": " + std::strerror(errno);
  return at;
}

// A member being extracted: its bytes go into a hidden temporary file beside its place, which
// is renamed into it once every member is whole; the rename replaces what is at the name
// itself, never what a link there points to.
struct Extraction {
  explicit Extraction(const ArchiveEntry* e) : entry(e) {}
  const ArchiveEntry* entry;
  std::string temp;  // the temporary's name in the member's folder; empty until it is made
  int fd = -1;       // open while the member's bytes arrive
  bool whole = false;
};

std::string temp_stem(const std::string& file) { return "." + file + ".kivpack-" + std::to_string(getpid()) + "-"; }

// Makes the member's folders and its temporary file.
bool start_member(Target& t, Extraction& x, std::string* error) {
  const std::string& name = x.entry->name;
  const int at = open_folders(t, name, error);
  if (at < 0) return false;
  const std::string stem = temp_stem(parts_of(name).back());
  for (int i = 0; x.fd < 0 && i < 1000; i++) {
    x.temp = stem + std::to_string(i);
    x.fd = openat(at, x.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (x.fd < 0 && errno != EEXIST) break;
  }
  const int failure = errno;
  ::close(at);
  if (x.fd < 0) {
    x.temp.clear();
    *error = "cannot create " + t.at(name) + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

bool finish_member(const Target& t, Extraction& x, std::string* error) {
  const int fd = x.fd;
  x.fd = -1;
  if (::close(fd) != 0) {
    *error = "cannot write " + t.at(x.entry->name) + ": " + std::strerror(errno);
    return false;
  }
  x.whole = true;
  return true;
}

// Renames a whole member into place (keep), or takes its temporary away.
bool settle_member(Target& t, Extraction& x, bool keep, std::string* error) {
  if (x.fd >= 0) ::close(x.fd);
  x.fd = -1;
  if (x.temp.empty()) return true;
  std::string ignored;
  const int at = open_folders(t, x.entry->name, keep ? error : &ignored);
  if (at < 0) return false;
  const std::string file = parts_of(x.entry->name).back();
  bool ok = true;
  if (keep && renameat(at, x.temp.c_str(), at, file.c_str()) != 0) {
    *error = "cannot create " + t.at(x.entry->name) + ": " + std::strerror(errno);
    ok = false;
  }
  if (!keep || !ok) unlinkat(at, x.temp.c_str(), 0);
  ::close(at);
  x.temp.clear();
  return ok;
}

// A failed extraction takes back the folders it made that stayed empty, DIR too when it made it.
void take_back_folders(const Target& t) {
  for (auto it = t.made.rbegin(); it != t.made.rend(); ++it) unlinkat(t.root, it->c_str(), AT_REMOVEDIR);
  if (!t.existed) ::rmdir(t.dir.c_str());
}

// Hands the archive's bytes to the members they belong to, in the order of the stream: a member
// is started when its first byte arrives and closed when its last has been written, so memory
// stays at one block and open files at the members that overlap there (one, in an archive
// that kivpack wrote).
struct Router {
  explicit Router(Target& t) : target(t) {}
  Target& target;
  std::vector<Extraction*> order;  // by offset
  size_t next = 0;                 // the first member of `order` not started
  std::vector<Extraction*> open;
  uint64_t position = 0;           // the stream's bytes handed over so far
  std::string error;

  // The members that begin before `end`, and empty ones at it, start here.
  bool start_until(uint64_t end) {
    for (; next < order.size(); next++) {
      Extraction& x = *order[next];
      const uint64_t at = x.entry->offset;
      if (at > end || (at == end && x.entry->size > 0)) break;
      if (!start_member(target, x, &error)) return false;
      open.push_back(&x);
    }
    return true;
  }

  bool take(const uint8_t* bytes, size_t count) {
    const uint64_t end = position + count;
    if (!start_until(end)) return false;
    for (size_t i = 0; i < open.size();) {
      Extraction& x = *open[i];
      const uint64_t from = std::max(position, x.entry->offset);
      const uint64_t to = std::min(end, x.entry->offset + x.entry->size);
      if (from < to && !archive_write_all(x.fd, bytes + (from - position), size_t(to - from))) {
        error = "cannot write " + target.at(x.entry->name) + ": " + std::strerror(errno);
        return false;
      }
      if (x.entry->offset + x.entry->size > end) {
        i++;
        continue;
      }
      if (!finish_member(target, x, &error)) return false;
      open.erase(open.begin() + std::ptrdiff_t(i));
    }
    position = end;
    return true;
  }
};

// A damaged packed stream ends kivpack with the codec's status and message; the report comes
// here first, and unwinds to the extraction so that it can take its temporaries back.
struct CodecFault {
  int status;
  std::string message;
};
[[noreturn]] void codec_fault(int status, const char* message) { throw CodecFault{status, message ? message : ""}; }

void tell(const std::vector<std::string>& refusals) {
  for (const std::string& refusal : refusals) std::fputs(refusal.c_str(), stderr);
}

// Streams the members to their places. Every member is whole before any is renamed into
// place: a damaged stream, or one that ends before its members do, leaves nothing behind, as
// when the archive was unpacked whole before anything was written. A write that fails keeps
// the members that were whole before it. Refusals are told where they were before: once the
// stream is known to be whole, or before a write error.
int write_members(Target& t, const char* path, const ArchiveDirectory& d, std::vector<Extraction>& members,
                  const std::vector<std::string>& refusals) {
  Router router(t);
  for (Extraction& x : members) router.order.push_back(&x);
  std::stable_sort(router.order.begin(), router.order.end(),
                   [](const Extraction* a, const Extraction* b) { return a->entry->offset < b->entry->offset; });
  const auto give_back = [&](bool keep_whole) {
    std::string ignored;
    for (Extraction& x : members) settle_member(t, x, keep_whole && x.whole, &ignored);
    take_back_folders(t);
  };
  uint64_t length = 0;
  std::string error;
  bool streamed = false;
  sys_set_error_trap(codec_fault);
  try {
    streamed = archive_stream(path, d, [&](const uint8_t* b, size_t n) { return router.take(b, n); }, &length, &error);
    if (streamed && !router.start_until(length)) streamed = false;  // empty members at the stream's end
  } catch (const CodecFault& fault) {
    sys_set_error_trap(nullptr);
    give_back(false);
    std::fputs(fault.message.c_str(), stderr);
    return fault.status;
  }
  sys_set_error_trap(nullptr);
  if (!streamed && !error.empty()) {  // the archive could not be read
    give_back(false);
    return fail(error);
  }
  if (!streamed) {  // a member could not be written
    tell(refusals);
    give_back(true);
    return fail(router.error);
  }
  for (const ArchiveEntry& e : d.entries) {
    if (e.offset + e.size <= length) continue;
    give_back(false);
    return fail(archive_problem(path, d, "member " + shown(e.name) + " lies past the end of the packed data"));
  }
  tell(refusals);
  for (Extraction& x : members) {
    if (x.fd >= 0 && !finish_member(t, x, &error)) break;
  }
  for (Extraction& x : members) settle_member(t, x, error.empty(), &error);
  if (!error.empty()) {
    take_back_folders(t);
    return fail(error);
  }
  return refusals.empty() ? 0 : 1;
}

int extract(const char* path, const char* dir) {
  ArchiveDirectory d;
  std::string error;
  if (!archive_read_directory(path, &d, &error)) return fail(archive_problem(path, d, error));
  std::vector<std::string> names;
  for (const ArchiveEntry& e : d.entries) names.push_back(e.name);
  if (const std::string clash = name_clash(names); !clash.empty())
    return fail(shown(path) + ": " + clash + "; nothing extracted");

  Target t;
  t.dir = dir;
  std::error_code ec;
  t.existed = fs::exists(dir, ec);
  fs::create_directories(dir, ec);
  t.root = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (t.root < 0) return fail("cannot create " + shown(dir) + ": " + std::strerror(errno));

  // Refusals are told once the stream has been found whole, as nothing is written before.
  std::vector<std::string> refusals;
  std::vector<Extraction> members;
  members.reserve(d.entries.size());  // the router keeps pointers into it
  int status = 0;
  for (const ArchiveEntry& e : d.entries) {
    if (!safe_relative(e.name)) {
      refusals.push_back("kivpack: refusing member " + quoted(e.name) + ": not a plain relative name\n");
      continue;
    }
    if (const std::string why = in_the_way(t, e.name); !why.empty()) {
      tell(refusals);
      status = fail("cannot create " + t.at(e.name) + ": " + why + "; nothing extracted");
      break;
    }
    members.emplace_back(&e);
  }
  if (status == 0) status = write_members(t, path, d, members, refusals);
  ::close(t.root);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string format, codec, base;
  const auto setFormat = [&](const char* name) { return format.empty() && !(format = name).empty(); };
  const CliParse parse = cliParse(
      kTool, argc, argv,
      {{.name = "--fib2", .takesValue = false, .apply = [&](const char*) { return setFormat("--fib2"); }},
       {.name = "--igl1", .takesValue = false, .apply = [&](const char*) { return setFormat("--igl1"); }},
       {.name = "--codec", .takesValue = true, .apply = [&](const char* v) { return !(codec = v).empty(); },
        .missing = "--codec needs a value: NONE, HUFF or LZW1"},
       {.name = "-C", .takesValue = true, .apply = [&](const char* v) { return !(base = v).empty(); },
        .missing = "-C needs a folder"}});
  if (!parse.run) return parse.status;
  const std::vector<std::string>& operands = parse.operands;
  const std::string command = operands.empty() ? "" : operands[0];
  const std::vector<std::string> rest(operands.begin() + (operands.empty() ? 0 : 1), operands.end());
  if (command == "create") return create(format, codec, base.empty() ? "." : base, rest);
  if (!format.empty() || !codec.empty() || !base.empty())
    return cliUsageError(kTool, "--fib2, --igl1, --codec and -C belong to create");
  if (command == "list" && rest.size() == 1) return list(rest[0].c_str());
  if (command == "extract" && (rest.size() == 1 || rest.size() == 2))
    return extract(rest[0].c_str(), rest.size() == 2 ? rest[1].c_str() : ".");
  return cliUsageError(kTool, command.empty() ? "no command given" : "bad use of " + shown(command));
}
