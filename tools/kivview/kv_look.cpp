// kivview's palette, texture and light map.
#include "tools/kivview/kv_look.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/cppoly.h"
#include "engine/engine.h"
#include "files/filelib.h"
#include "kernel/syserror.h"
#include "video/palette.h"

// Prepares what the viewer draws with: a 256-colour palette, a light map and a texture, each
// either computed here or read from a file. kvLookSetUp fills the static palette and light map,
// points the engine's phongTable at that map and returns the result of storing or loading the
// texture. The palette choice also decides which colour indices the built-in texture uses.
// kvLookPalette hands out the static palette itself, so its contents are meaningful only after
// set-up, and kvLookRelease ends the use of the textures and the map.
static const char rcsid[] = "$Id: KVLOOK.C 1.3 1996/04/12 20:11:05 zorvath Exp $";

static Palette palette;
static uint8_t texture[TEXTURE_BYTES];
static uint8_t lightMap[TEXTURE_BYTES];

void kvGrayPalette(uint8_t* out) {
  for (int i = 0; i < 256; ++i) {
    // Brightness climbs one step per two indices and reaches the six-bit maximum at 126 (126 / 2 =
    // 63); every index above stays there.
    const uint8_t level = static_cast<uint8_t>(i < 127 ? i / 2 : 63);
    out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = level;
  }
}

void kvRampPalette(uint8_t* out) {
  // Hue r goes once around the colour circle; shade j runs from dark to nearly full.
  for (int r = 0; r < 32; ++r) {
    // Six sectors share 32 hues, so r = 8 gives hue 1.5: sector 1 with f = 0.5, or rgb (0.5, 1,
    // 0). The largest hue is 5.8125, which makes the default case sector 5.
    const double hue = r * 6.0 / 32.0;
    const double f = hue - std::floor(hue);
    double rgb[3];
    switch (static_cast<int>(hue)) {
      case 0: rgb[0] = 1, rgb[1] = f, rgb[2] = 0; break;
      case 1: rgb[0] = 1 - f, rgb[1] = 1, rgb[2] = 0; break;
      case 2: rgb[0] = 0, rgb[1] = 1, rgb[2] = f; break;
      case 3: rgb[0] = 0, rgb[1] = 1 - f, rgb[2] = 1; break;
      case 4: rgb[0] = f, rgb[1] = 0, rgb[2] = 1; break;
      default: rgb[0] = 1, rgb[1] = 0, rgb[2] = 1 - f; break;
    }
    for (int j = 0; j < 8; ++j) {
      const double level = (j + 1) / 8.0;
      for (int k = 0; k < 3; ++k) {
        // A little white mixed in, so the dark shades of every hue stay apart from black.
        const double value = (0.15 + 0.85 * rgb[k]) * level * 63.0;
        // The peak is 63 at j = 7, so rounding cannot exceed six bits; the lowest value, about
        // 1.18, rounds to 1.
        out[3 * (8 * r + j) + k] = static_cast<uint8_t>(value + 0.5);
      }
    }
  }
}

void kvBuiltInTexture(uint8_t* out, bool ramps) {
  // With ramps an index is 8 * hue + shade, so 4, 20 and 28 are shade 4 of hues 0, 2 and 3.
  const uint8_t dark = ramps ? 4 : 50, light = ramps ? 20 : 110, stripe = ramps ? 28 : 127;
  for (int v = 0; v < TEXTURE_SIDE; ++v) {
    for (int u = 0; u < TEXTURE_SIDE; ++u) {
      const bool odd = ((u / 32) + (v / 32)) % 2 == 1;
      const bool onStripe = (u + v) % 64 < 4;
      out[v * TEXTURE_SIDE + u] = onStripe ? stripe : (odd ? light : dark);
    }
  }
}

void kvBuiltInLightMap(uint8_t* out) {
  for (int q = 0; q < TEXTURE_SIDE; ++q) {
    for (int p = 0; p < TEXTURE_SIDE; ++p) {
      const double d = std::hypot(p - 128.0, q - 128.0) / 128.0;
      // The factor just under 8 keeps the centre (d = 0) at level 7 instead of 8.
      const int level = d >= 1.0 ? 0 : static_cast<int>((1.0 - d) * 7.999);
      out[q * TEXTURE_SIDE + p] = static_cast<uint8_t>(level);
    }
  }
}

// A whole file of exactly `size` bytes into `out`; anything else is fatal.
static void readExact(const char* name, uint8_t* out, int size, const char* what) {
  const int handle = file_open(name);
  const int length = file_filelength(handle);
  if (length != size) {
    char message[160];
    std::snprintf(message, sizeof message, "kivview: %s \"%.64s\" is %d bytes, not %d", what, name,
                  length, size);
    file_close(handle);
    sys_error(message, rcsid, "kvlook.c", __LINE__);
  }
  int done = 0;
  // A read may return fewer bytes than asked for, so reading goes on until the buffer is full or
  // nothing more comes.
  while (done < size) {
    const int n = file_read(handle, out + done, size - done);
    if (n <= 0) break;
    done += n;
  }
  file_close(handle);
  if (done != size) sys_error("kivview: a file ended early", rcsid, "kvlook.c", __LINE__);
}

int32_t kvLookSetUp(const KvOptions& options) {
  // A palette read from a file leaves this false, so the built-in texture then uses the gray
  // indices.
  const bool ramps = options.palette == "ramps";
  if (options.palette == "gray") {
    kvGrayPalette(palette);
  } else if (ramps) {
    kvRampPalette(palette);
  } else {
    readExact(options.palette.c_str(), palette, PALETTE_BYTES, "palette");
    for (uint8_t& component : palette) component &= 63;  // the DAC keeps six bits
  }
  if (options.lightMap.empty()) {
    kvBuiltInLightMap(lightMap);
  } else {
    readExact(options.lightMap.c_str(), lightMap, static_cast<int>(TEXTURE_BYTES), "light map");
  }
  // The engine gets a pointer, not a copy: later changes to lightMap show through it.
  phongTable = lightMap;
  if (!options.texture.empty()) return loadTexture(options.texture.c_str());
  kvBuiltInTexture(texture, ramps);
  return textureStore(texture);
}

const uint8_t* kvLookPalette() { return palette; }

void kvLookRelease() {
  engineFreeTextures();
  phongTable = nullptr;
}
