// kivpreview: writes PNG pictures of the generated pictures, textures and maps for a person
// to look at.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc_record.h"
#include "tools/kivdata/kd_data.h"

namespace {

// Writes a w x h picture of palette indices through a 6-bit palette, as 8-bit RGB.
bool writePng(const std::string& path, const uint8_t* palette, const uint8_t* pixels, int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i)
    for (int k = 0; k < 3; ++k) {
      const int v = palette[3 * pixels[i] + k] & 63;
      rgb[3 * i + k] = uint8_t((v << 2) | (v >> 4));
    }
  return pc_write_png(path, rgb.data(), w, h);
}

std::string flat(const std::string& name) {
  std::string s = name;
  for (char& ch : s)
    if (ch == '/') ch = '_';
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivpreview OUTDIR\n  writes a PNG of every generated picture\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  int written = 0;
  for (const KdFile& f : kdActOneFiles()) {
    const std::string out = std::string(argv[1]) + "/" + flat(f.name) + ".png";
    bool ok = true;
    if (f.bytes.size() == 64768) {
      ok = writePng(out, f.bytes.data(), f.bytes.data() + 768, 320, 200);
    } else if (f.name == "hole.raw" && f.bytes.size() == 768 + 65536) {
      ok = writePng(out, f.bytes.data(), f.bytes.data() + 768, 256, 256);
    } else {
      continue;
    }
    if (!ok) {
      std::fprintf(stderr, "kivpreview: cannot write %s\n", out.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("kivpreview: %d pictures\n", written);
  return 0;
}
