// kivdata: makes the show's data files from code and writes them into a folder, and packs
// them into an archive when asked: act one's as LZW-packed FIB2, act two's as IGL1.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "tools/cli/cli.h"
#include "tools/kivdata/kd_data.h"
#ifdef KD_PACK
#include "files/archive.h"
#endif

namespace {

// The usage text only describes the options; the table in main is what accepts them, so an option
// added or renamed there has to be changed here too.
const CliTool kTool = {
    .name = "kivdata",
    .usage = "usage: kivdata OUTDIR [--act-two] [--pack ARCHIVE]\n"
             "  writes act one's data files under OUTDIR, made when missing (names keep their\n"
             "  folders);\n"
             "  --act-two       writes act two's start-up files instead (plain 8.3 names)\n"
             "  --pack ARCHIVE  also writes them as one archive: act one's packed with LZW (FIB2),\n"
             "                  act two's stored (IGL1)\n"
             "  --help          this text;  --version  the version\n"};

// Replaces any existing file at the path. True means that every byte was accepted and the close
// succeeded as well.
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  // The error code is not checked here: if the folder could not be made, the open below fails and
  // reports it.
  std::filesystem::create_directories(path.parent_path(), ec);
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that the file is closed even after a short write. Its
  // result counts because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const char* pack = nullptr;
  bool actTwo = false;
  // Each apply returns false for a repeated option: exchange yields the old actTwo, false the
  // first time and true the second, and pack must still be null. An empty archive name is refused
  // too.
  const CliParse parse = cliParse(kTool, argc, argv,
                                  {{.name = "--act-two", .takesValue = false,
                                    .apply = [&](const char*) { return !std::exchange(actTwo, true); }},
                                   {.name = "--pack", .takesValue = true,
                                    .apply = [&](const char* v) { return !pack && *(pack = v) != '\0'; }}});
  if (!parse.run) return parse.status;
  if (parse.operands.size() != 1) return cliUsageError(kTool, "give one OUTDIR");
  const std::string outDir = parse.operands[0];
  const std::vector<KdFile> files = actTwo ? kdActTwoFiles() : kdActOneFiles();
  // The first failure ends the run, and files already written stay in OUTDIR.
  for (const KdFile& f : files) {
    if (!writeFile(std::filesystem::path(outDir) / f.name, f.bytes)) {
      std::fprintf(stderr, "kivdata: cannot write %s/%s\n", outDir.c_str(), f.name.c_str());
      return 1;
    }
  }
  // Packing starts after the loose files are written, so a failure from here on returns 1 but
  // leaves them in place.
  if (pack) {
#ifdef KD_PACK
    std::error_code ec;
    const std::filesystem::path packFolder = std::filesystem::path(pack).parent_path();
    // A bare archive name such as "a.dat" has an empty parent path, so there is no folder to make.
    if (!packFolder.empty()) std::filesystem::create_directories(packFolder, ec);
    std::vector<ArchiveMember> members;
    for (const KdFile& f : files) members.push_back({f.name, f.bytes});
    std::string error;
    const bool ok = actTwo ? archive_write_igl1(pack, members, &error)
                           : archive_write_fib2(pack, members, "LZW1", &error);
    if (!ok) {
      std::fprintf(stderr, "kivdata: %s: %s\n", pack, error.c_str());
      return 1;
    }
#else
    std::fprintf(stderr, "kivdata: built without the archive writer, cannot pack %s\n", pack);
    return 1;
#endif
  }
  std::printf("kivdata: %zu files\n", files.size());
  return 0;
}
