// kivpreview: writes PNG pictures of the generated pictures, textures and maps for a person
// to look at.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/kivdata/kd_data.h"

namespace {

// Writes a w x h picture of palette indices through a 6-bit palette, as 8-bit RGB.
bool writePng(const std::string& path, const uint8_t* palette, const uint8_t* pixels, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        const int v = palette[3 * pixels[y * w + x] + k] & 63;
        row[3 * x + k] = uint8_t((v << 2) | (v >> 4));
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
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
