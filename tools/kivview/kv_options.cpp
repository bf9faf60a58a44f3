// kivview's command line: one table entry per option, each with the field it sets, read by
// the tools' shared parser.
#include "tools/kivview/kv_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/cli/cli.h"

namespace {

// A whole decimal number in [low, high]; false for anything else.
bool parseInt(const char* text, int32_t low, int32_t high, int32_t* out) {
  // strtol reports overflow through errno but never clears it, so an error left from earlier would
  // make a good number fail.
  errno = 0;
  char* end = nullptr;
  // The result stays a long until the range check has passed, so the cast below cannot cut it
  // short. strtol skips leading white space and takes a sign, so "+5" is read as 5.
  const long value = std::strtol(text, &end, 10);
  // end == text means that no digits were found; a character left at *end means trailing text, so
  // "12x" fails although 12 was read. On failure *out is untouched and the field keeps its
  // default.
  if (end == text || *end != '\0' || errno != 0 || value < low || value > high) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// The counterpart of parseInt for fractions, with fixed bounds of 0 to 1,000,000 seconds. As
// negative input is refused, the default of -1 still tells main that no time was given.
bool parseSeconds(const char* text, double* out) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod also reads "nan" and "inf". Comparisons with NaN are false, so !(value >= 0.0) refuses
  // it where value < 0.0 would let it through; infinity fails the upper bound. That bound also
  // keeps main's conversion to microseconds at 1e12 or less, far inside a uint64_t.
  if (end == text || *end != '\0' || errno != 0 || !(value >= 0.0) || value > 1e6) return false;
  *out = value;
  return true;
}

}  // namespace

// Works in two stages: cliScan applies the table to argv and gathers the operands, then the checks
// here settle the one FILE. Fields are written as options are met, so after a false return
// *options may be half filled; main then prints the message and returns 2.
bool kvParseOptions(int argc, char** argv, KvOptions* options, std::string* error) {
  KvOptions* o = options;
  // Built anew on each call because the lambdas capture o. An apply function returns whether the
  // value is acceptable. The string options assign first and then test the stored text, refusing
  // an empty one, since an empty texture, light map, archive or directory name stands for "not
  // given". The flags return the true they have just assigned.
  const std::vector<CliOption> optionTable = {
    {.name = "--build", .takesValue = true,
     .apply = [o](const char* v) {
       o->build = v;
       // Later code tests only for "kiv2", so a misspelt name let through here would quietly act
       // as kiv1.
       return o->build == "kiv1" || o->build == "kiv2";
     }},
    {.name = "--shading", .takesValue = true,
     .apply = [o](const char* v) { return parseInt(v, 0, 13, &o->shading); }},
    {.name = "--texture", .takesValue = true,
     .apply = [o](const char* v) { return *(o->texture = v).c_str() != '\0'; }},
    {.name = "--palette", .takesValue = true,
     .apply = [o](const char* v) { return *(o->palette = v).c_str() != '\0'; }},
    {.name = "--lightmap", .takesValue = true,
     .apply = [o](const char* v) { return *(o->lightMap = v).c_str() != '\0'; }},
    {.name = "--distance", .takesValue = true,
     .apply = [o](const char* v) { return parseInt(v, 1, 59999, &o->distance); }},
    {.name = "--rate", .takesValue = true,
     .apply = [o](const char* v) { return parseInt(v, 1, 200, &o->rate); }},
    {.name = "--turn", .takesValue = true,
     .apply = [o](const char* v) { return parseInt(v, -90, 90, &o->turn); }},
    {.name = "--seconds", .takesValue = true,
     .apply = [o](const char* v) { return parseSeconds(v, &o->seconds); }},
    {.name = "--loop", .takesValue = false,
     .apply = [o](const char*) { return o->loop = true; }},
    {.name = "--fib", .takesValue = true,
     .apply = [o](const char* v) { return *(o->fib = v).c_str() != '\0'; }},
    {.name = "--data", .takesValue = true,
     .apply = [o](const char* v) { return *(o->dataDir = v).c_str() != '\0'; }},
    {.name = "--headless", .takesValue = false,
     .apply = [o](const char*) { return o->headless = true; }},
    {.name = "--debuglog", .takesValue = false,
     .apply = [o](const char*) { return o->debugLog = true; }},
    {.name = "--record", .takesValue = true,
     .apply = [o](const char* v) { return *(o->record = v).c_str() != '\0'; }},
};
  std::vector<std::string> operands;
  if (!cliScan(argc, argv, optionTable, &operands, &options->help, &options->version, error)) return false;
  // operands[1] is the first one too many, so with A.ZOB B.ZOB the message names B.ZOB.
  if (operands.size() > 1) {
    *error = "more than one file given: " + operands[1];
    return false;
  }
  if (!operands.empty()) options->file = operands[0];
  // Help and version need no FILE, as main answers them before it looks for a scene.
  if (!options->help && !options->version && options->file.empty()) {
    *error = "no file given";
    return false;
  }
  return true;
}

// Adjacent literals joined into one string, so the pointer stays valid for the whole run. Defaults
// and ranges are repeated by hand from KvOptions, the option table and main's 10 headless seconds;
// a change there must be made here too.
const char* kvHelpText() {
  return "usage: kivview [options] FILE\n"
         "\n"
         "Shows a mesh (NAME.ZOB, NAME.BIN, NAME.ASC) turning in front of the camera, or plays a\n"
         "world (NAME.WLD) or a keyframe animation (NAME.ZAN) from its first frame to its last.\n"
         "Esc ends the view, F11 quits at once. Files are read through the show's file library:\n"
         "members of the archive (ROOT.FIB in the current directory, or --fib), else plain files\n"
         "from the data directory. A FILE given with a directory makes that directory the data\n"
         "directory unless --data is given.\n"
         "\n"
         "  --build kiv1|kiv2   renderer rules and shading numbers of act one (default) or act two;\n"
         "                      worlds always play with act two's, animations with act one's\n"
         "  --shading T         shading type of every face (kiv1 0..8, kiv2 2..13); default: the\n"
         "                      file's own, gouraud (3) for ASC meshes\n"
         "  --texture NAME      a raw 65536-byte texture (256 x 256 texels); default: a built-in\n"
         "                      checker\n"
         "  --palette P         gray (default: black to white over 0..127), ramps (32 colours of 8\n"
         "                      shades, for the lit textured types) or a 768-byte palette file\n"
         "  --lightmap NAME     a raw 65536-byte light map for the lit types; default: built-in\n"
         "  --distance D        camera distance to a mesh (default: fitted to the mesh's size)\n"
         "  --turn DEG          degrees a mesh turns per update (default 2)\n"
         "  --rate N            updates a second (default 30)\n"
         "  --seconds S         stop after S seconds, 0 for no limit (default: in a window no limit,\n"
         "                      headless 10)\n"
         "  --loop              replay a world or animation until the time is up\n"
         "  --fib ARCHIVE       read files from this FIB2 archive\n"
         "  --data DIR          directory of plain files\n"
         "  --headless          no window: run on the virtual clock (same as KIV_VIDEO=headless)\n"
         "  --record DIR        headless recording into DIR: frames.log, and with KIV_SNAPSHOTS or\n"
         "                      KIV_VIDEO_PIPE pictures or raw video (same as KIV_RECORD=DIR)\n"
         "  --debuglog          write the loaders' progress into debug.log\n"
         "  --help              this text\n"
         "  --version           the version\n"
         "\n"
         "Examples:\n"
         "  kivview show/meshes/TORUS.ZOB\n"
         "  kivview --headless --record rec --seconds 2 --shading 4 show/meshes/SHIP.ASC\n"
         "  kivview --build kiv2 --shading 4 show/meshes/SPHERE2.BIN\n";
}
