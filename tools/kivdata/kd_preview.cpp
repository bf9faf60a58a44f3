// kivpreview: writes PNG pictures of the generated pictures, textures and maps for a person
// to look at.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc_record.h"
#include "tools/cli/cli.h"
#include "tools/kivdata/kd_a2palettes.h"
#include "tools/kivdata/kd_data.h"
#include "video/pcx.h"

namespace {

// Writes a w x h picture of palette indices through a 6-bit palette, as 8-bit RGB.
bool writePng(const std::string& path, const uint8_t* palette, const uint8_t* pixels, int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i)
    for (int k = 0; k < 3; ++k) {
      // The mask keeps six bits, so the widening below cannot overflow a byte. Repeating the top
      // two bits at the bottom spreads the range fully: 63 becomes 252 + 3 = 255, 32 becomes 130
      // and 0 stays 0.
      const int v = palette[3 * pixels[i] + k] & 63;
      rgb[3 * i + k] = uint8_t((v << 2) | (v >> 4));
    }
  return pc_write_png(path, rgb.data(), w, h);
}

// Turns a name with directories into a single file name, so that only OUTDIR itself has to exist:
// "root/space.pal" becomes "root_space.pal".
std::string flat(const std::string& name) {
  std::string s = name;
  for (char& ch : s)
    if (ch == '/') ch = '_';
  return s;
}

// A 256-colour palette as 16 x 16 swatches of 16 x 12 pixels.
bool writeSwatches(const std::string& path, const uint8_t* palette) {
  std::vector<uint8_t> px(256 * 192);
  // Each swatch shows its own index, counted along the rows: pixel (40, 30) lies in row 2, column
  // 2 and gets 2 * 16 + 2 = 34.
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) px[y * 256 + x] = uint8_t((y / 12) * 16 + x / 16);
  return writePng(path, palette, px.data(), 256, 192);
}

// Act one: the raw pictures and the black hole's texture.
bool previewActOne(const KdFile& f, const std::string& out, bool* shown) {
  *shown = true;
  // 64768 is a 768-byte palette followed by 320 x 200 pixels. The size alone decides here,
  // whatever the file's name.
  if (f.bytes.size() == 64768) return writePng(out, f.bytes.data(), f.bytes.data() + 768, 320, 200);
  if (f.name == "hole.raw" && f.bytes.size() == 768 + 65536)
    return writePng(out, f.bytes.data(), f.bytes.data() + 768, 256, 256);
  *shown = false;
  // A file that is no picture is not a failure: the result stays true and shown tells main not to
  // count it.
  return true;
}

// Act two: PCX files through their own palettes, palettes as swatches, the explosion picture
// through the space palette and the light map as greys (level 0 white).
bool previewActTwo(const KdFile& f, const std::string& out, bool* shown) {
  *shown = true;
  const std::vector<uint8_t> space = kdSpacePalette();
  // The length test comes first because the subtraction would wrap round for a name shorter than
  // four letters.
  const std::string ext = f.name.size() > 4 ? f.name.substr(f.name.size() - 4) : "";
  if (ext == ".pcx" && f.bytes.size() >= 128) {
    // The PCX header stores the last column and row as 16-bit numbers, low byte first, so one is
    // added: bytes 63 and 1 give 319, a width of 320. The left and top margins are not subtracted,
    // so the picture is taken to start at (0, 0).
    const int w = (f.bytes[8] | f.bytes[9] << 8) + 1, h = (f.bytes[10] | f.bytes[11] << 8) + 1;
    // Limits the size before the pixel buffer is allocated from these header values.
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) return false;
    std::vector<uint8_t> px(size_t(w) * h), pal(768);
    if (!decodePcx(f.bytes.data(), uint32_t(f.bytes.size()), px.data(), pal.data(), uint32_t(px.size())))
      return false;
    return writePng(out, pal.data(), px.data(), w, h);
  }
  if (ext == ".pal" && f.bytes.size() == 768) return writeSwatches(out, f.bytes.data());
  if (f.name == "expl.raw" && f.bytes.size() == 64000) return writePng(out, space.data(), f.bytes.data(), 320, 200);
  if (f.name == "myphong.dat" && f.bytes.size() == 65536) {
    uint8_t greys[768] = {};
    // Steps of 9 take level 0 at 63 down to level 7 at 0. Entries from 8 on stay black from the
    // initialiser.
    for (int level = 0; level < 8; ++level)
      for (int k = 0; k < 3; ++k) greys[3 * level + k] = uint8_t(63 - level * 9);
    return writePng(out, greys, f.bytes.data(), 256, 256);
  }
  *shown = false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const CliTool tool = {
      .name = "kivpreview",
      .usage = "usage: kivpreview OUTDIR [--act-two]\n"
               "  writes a PNG of every generated picture of act one (or of act two with --act-two)\n"
               "  into OUTDIR, made when missing\n"
               "  --help  this text;  --version  the version\n"};
  bool actTwo = false;
  // The option's callback sets actTwo during this call, so the flag may only be read afterwards.
  const CliParse parse = cliParse(tool, argc, argv,
                                  {{.name = "--act-two", .takesValue = false,
                                    .apply = [&](const char*) { return actTwo = true; }}});
  if (!parse.run) return parse.status;
  if (parse.operands.size() != 1) return cliUsageError(tool, "give one OUTDIR");
  const std::string outDir = parse.operands[0];
  std::error_code ec;
  // With an error code this reports failure through ec instead of throwing; a directory that
  // already exists is no error.
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "kivpreview: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }
  int written = 0;
  // Only the chosen act's files are generated, as the conditional evaluates just one of the calls.
  for (const KdFile& f : actTwo ? kdActTwoFiles() : kdActOneFiles()) {
    const std::string out = outDir + "/" + flat(f.name) + ".png";
    bool shown = false;
    const bool ok = actTwo ? previewActTwo(f, out, &shown) : previewActOne(f, out, &shown);
    // The first failure ends the run; pictures written before it stay in OUTDIR.
    if (!ok) {
      std::fprintf(stderr, "kivpreview: cannot write %s\n", out.c_str());
      return 1;
    }
    written += shown;
  }
  std::printf("kivpreview: %d pictures\n", written);
  return 0;
}
