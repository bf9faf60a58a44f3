// The window painter: display rows through the DAC into window pixels, scaled in one pass.
#include "platform/pc_scale.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int LOGICAL_W = PC_SCREEN_W;
constexpr int LOGICAL_H = 240;  // 200 rows shown with the 4:3 shape of the monitor
// The painted row's last pixel may be stored as part of a 16-byte vector reaching past it.
constexpr size_t LINE_SLACK = 16;

void put_pixel(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 4: std::memcpy(p, &v, 4); break;
    case 2: { const uint16_t h = uint16_t(v); std::memcpy(p, &h, 2); } break;
    case 3: p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); break;
    default: p[0] = uint8_t(v); break;
  }
}

// The integer mode's display pixel: a whole number of window pixels across and down, the same
// for every pixel. 5:6 is the monitor's shape exactly; below 1600x1200 the nearest shapes
// that fit stand in (1:1 and 2:2 are the only whole shapes a 640x400 window takes).
struct PixelShape {
  int w, h;
};
PixelShape uniform_pixel(int w, int h) {
  const int k = std::min(w / (5 * PC_SCREEN_W), h / (6 * PC_SCREEN_H));
  if (k >= 1) return {5 * k, 6 * k};
  constexpr PixelShape near[] = {{4, 5}, {3, 4}, {2, 2}};
  for (const PixelShape& s : near)
    if (PC_SCREEN_W * s.w <= w && PC_SCREEN_H * s.h <= h) return s;
  return {1, 1};
}

// One painted row into the window's pixels. The window's pixels are only written, and a whole
// picture (megabytes in a large window) passes through the caches only to be evicted before the
// display server reads it: stores that go around the caches spare the read of every line they
// fill and leave the caches to the show.
void put_row(uint8_t* out, const uint8_t* line, size_t bytes) {
#if defined(__SSE2__)
  size_t i = std::min(bytes, (16 - (reinterpret_cast<uintptr_t>(out) & 15)) & 15);
  std::memcpy(out, line, i);
  const auto stream = [&](size_t at) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at)));
  };
  for (; i + 64 <= bytes; i += 64) {  // a cache line's worth at a time keeps the write buffers full
    stream(i);
    stream(i + 16);
    stream(i + 32);
    stream(i + 48);
  }
  for (; i + 16 <= bytes; i += 16) stream(i);
  std::memcpy(out + i, line + i, bytes - i);
#else
  std::memcpy(out, line, bytes);
#endif
}

}  // namespace

int pc_default_scale(int w, int h, int most) {
  return std::clamp(std::min(w / LOGICAL_W, h / LOGICAL_H), 1, std::max(most, 1));
}

PcPicture pc_fit_picture(int w, int h, bool integer_scale) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  PcPicture p{};
  if (integer_scale) {
    const PixelShape shape = uniform_pixel(w, h);
    p.w = PC_SCREEN_W * shape.w;
    p.h = PC_SCREEN_H * shape.h;
  } else if (int64_t(w) * LOGICAL_H > int64_t(h) * LOGICAL_W) {
    p.h = h;  // a wider window: bars left and right
    p.w = std::max(1, int(int64_t(h) * LOGICAL_W / LOGICAL_H));
  } else {
    p.w = w;  // a taller window: bars above and below
    p.h = std::max(1, int(int64_t(w) * LOGICAL_H / LOGICAL_W));
  }
  p.x = (w - p.w) / 2;
  p.y = (h - p.h) / 2;
  return p;
}

void pc_scaler_setup(PcScaler& s, const PcPixels& target, bool integer_scale) {
  s.target = target;
  s.target.bytes_per_pixel = std::clamp(target.bytes_per_pixel, 1, 4);
  const PcPicture p = pc_fit_picture(target.w, target.h, integer_scale);
  s.picture = p;
  s.x0 = std::max(p.x, 0);
  const int x1 = std::min(p.x + p.w, target.w);
  s.columns.clear();
  for (int x = s.x0; x < x1; x++)
    s.columns.push_back(uint16_t((int64_t(2 * (x - p.x) + 1) * PC_SCREEN_W) / (2 * int64_t(p.w))));
  s.repeat = p.x >= 0 && p.x + p.w <= target.w && p.w % PC_SCREEN_W == 0 ? p.w / PC_SCREEN_W : 0;
  int col = 0;
  for (size_t i = 0; i < s.columns.size(); i++)
    while (col <= s.columns[i]) s.col_start[col++] = int(i);
  while (col <= PC_SCREEN_W) s.col_start[col++] = int(s.columns.size());
  s.line.assign(s.columns.size() * size_t(s.target.bytes_per_pixel) + LINE_SLACK, 0);
  // Window row j of the picture shows display row ((2j + 1) * 200) / (2h): walk the rows once.
  const int y_lo = std::max(p.y, 0), y_hi = std::min(p.y + p.h, target.h);
  int row = 0;
  for (int y = y_lo; y < y_hi; y++) {
    const int src = int((int64_t(2 * (y - p.y) + 1) * PC_SCREEN_H) / (2 * int64_t(p.h)));
    while (row <= src) s.row_start[row++] = y;
  }
  while (row <= PC_SCREEN_H) s.row_start[row++] = std::max(y_hi, y_lo);
}

int pc_add_area(PcArea rects[], int count, const PcArea& a, int64_t max_waste) {
  if (a.left >= a.right || a.first >= a.last) return count;
  const auto size = [](const PcArea& r) { return int64_t(r.right - r.left) * int64_t(r.last - r.first); };
  if (count > 0) {
    PcArea& last = rects[count - 1];
    const PcArea joined{std::min(last.left, a.left), std::max(last.right, a.right), std::min(last.first, a.first),
                        std::max(last.last, a.last)};
    if (size(joined) - size(last) - size(a) <= max_waste) {
      last = joined;
      return count;
    }
  }
  rects[count] = a;
  return count + 1;
}

void pc_scaler_clear(PcScaler& s) {
  const PcPixels& t = s.target;
  if (!t.pixels) return;
  for (int y = 0; y < t.h; y++) std::memset(t.pixels + size_t(y) * size_t(t.pitch), 0, size_t(t.w) * size_t(t.bytes_per_pixel));
}

void pc_scaler_paint(PcScaler& s, const uint8_t* screen, const uint32_t colours[256], int y0, int y1,
                     int* first, int* last) {
  const PcArea area = pc_scaler_paint_columns(s, screen, colours, y0, y1, 0, PC_SCREEN_W);
  *first = area.first;
  *last = area.last;
}

PcArea pc_scaler_paint_columns(PcScaler& s, const uint8_t* screen, const uint32_t colours[256], int y0, int y1,
                               int x0, int x1) {
  y0 = std::clamp(y0, 0, PC_SCREEN_H);
  y1 = std::clamp(y1, y0, PC_SCREEN_H);
  x0 = std::clamp(x0, 0, PC_SCREEN_W);
  x1 = std::clamp(x1, x0, PC_SCREEN_W);
  const int c0 = s.col_start[x0], c1 = s.col_start[x1];  // entries of `columns` painted
  PcArea area{s.x0 + c0, s.x0 + c1, s.row_start[y0], s.row_start[y1]};
  const PcPixels& t = s.target;
  if (!t.pixels || c0 == c1) return area;
  const int bpp = t.bytes_per_pixel;
  const size_t bytes = size_t(c1 - c0) * size_t(bpp);
  const uint16_t* cols = s.columns.data();
  const int repeat = s.repeat;
  for (int y = y0; y < y1; y++) {
    const int a = s.row_start[y], b = s.row_start[y + 1];
    if (a == b) continue;  // a display row that falls between window rows when shrunk
    const uint8_t* src = screen + y * PC_SCREEN_W;
    uint8_t* out = t.pixels + size_t(a) * size_t(t.pitch) + size_t(area.left) * size_t(bpp);
    if (bpp == 4 && repeat > 0) {
      // The usual window, a whole multiple of 320 columns wide (entry c shows column c / repeat):
      // each pixel's colour is looked up once and stored `repeat` times, four at a time.
      uint8_t* o = s.line.data();
      for (int x = x0; x < x1; x++, o += 4 * repeat) {
        const uint32_t v = colours[src[x]];
#if defined(__SSE2__)
        const __m128i four = _mm_set1_epi32(int(v));
        for (int k = 0; k < repeat; k += 4)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * k), four);  // past the pixel: the next one's
#else
        for (int k = 0; k < repeat; k++) std::memcpy(o + 4 * k, &v, 4);
#endif
      }
    } else if (bpp == 4) {
      uint32_t* o = reinterpret_cast<uint32_t*>(s.line.data());
      for (int i = c0; i < c1; i++) *o++ = colours[src[cols[i]]];
    } else {
      uint8_t* o = s.line.data();
      for (int i = c0; i < c1; i++, o += bpp) put_pixel(o, bpp, colours[src[cols[i]]]);
    }
    for (int r = a; r < b; r++, out += t.pitch) put_row(out, s.line.data(), bytes);
  }
#if defined(__SSE2__)
  _mm_sfence();  // the stores around the caches are done before the window is sent
#endif
  return area;
}

int pc_dirty_rows(const uint8_t* old_screen, const uint8_t* old_dac, const uint8_t* screen,
                  const uint8_t* dac, bool dirty[PC_SCREEN_H]) {
  PcSpan spans[PC_SCREEN_H];
  const int count = pc_dirty_spans(old_screen, old_dac, screen, dac, spans);
  for (int y = 0; y < PC_SCREEN_H; y++) dirty[y] = spans[y].x0 < spans[y].x1;
  return count;
}

int pc_dirty_spans(const uint8_t* old_screen, const uint8_t* old_dac, const uint8_t* screen,
                   const uint8_t* dac, PcSpan spans[PC_SCREEN_H]) {
  bool changed[256];
  int colours_changed = 0;
  for (int i = 0; i < 256; i++) {
    changed[i] = std::memcmp(old_dac + 3 * i, dac + 3 * i, 3) != 0;
    colours_changed += changed[i];
  }
  const bool any_colour = colours_changed > 0;
  // A fade changes every colour: every pixel looks different.
  if (colours_changed == 256) {
    std::fill(spans, spans + PC_SCREEN_H, PcSpan{0, PC_SCREEN_W});
    return PC_SCREEN_H;
  }
  // Most retraces find the same picture: one compare of the whole screen says so.
  if (!any_colour && std::memcmp(old_screen, screen, size_t(PC_SCREEN_W) * PC_SCREEN_H) == 0) {
    std::fill(spans, spans + PC_SCREEN_H, PcSpan{});
    return 0;
  }
  int count = 0;
  for (int y = 0; y < PC_SCREEN_H; y++) {
    const uint8_t* row = screen + y * PC_SCREEN_W;
    const uint8_t* old = old_screen + y * PC_SCREEN_W;
    // The changed bytes, eight at a time from either end.
    int x0 = 0, x1 = PC_SCREEN_W;
    const auto word = [](const uint8_t* p) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      return v;
    };
    while (x0 < PC_SCREEN_W && word(row + x0) == word(old + x0)) x0 += 8;
    if (x0 < PC_SCREEN_W) {
      while (row[x0] == old[x0]) x0++;
      while (word(row + x1 - 8) == word(old + x1 - 8)) x1 -= 8;
      while (row[x1 - 1] == old[x1 - 1]) x1--;
    } else {
      x1 = 0;  // none: x0 past the row, so a changed colour anywhere widens it
    }
    // Then the pixels outside those whose colour changed; under a fade every colour changes,
    // so the scans stop at the row's ends at once.
    if (any_colour) {
      const int limit = std::min(x0, PC_SCREEN_W);
      int a = 0;
      for (uint8_t uses = 0; a < limit && !uses;) {  // blocks of 32 first: most rows use none
        const int end = std::min(a + 32, limit);
        for (int k = a; k < end; k++) uses |= uint8_t(changed[row[k]]);
        if (!uses) a = end;
      }
      while (a < limit && !changed[row[a]]) a++;
      if (a < limit) x0 = a;
      int b = PC_SCREEN_W;
      while (b > x1 && b > x0 && !changed[row[b - 1]]) b--;
      x1 = std::max(x1, b > x0 ? b : x1);
    }
    if (x0 >= x1) x0 = x1 = 0;
    spans[y] = PcSpan{x0, x1};
    count += x0 < x1;
  }
  return count;
}

void pc_window_to_mouse(const PcPicture& p, int wx, int wy, int* mx, int* my) {
  *mx = p.w > 0 ? int(int64_t(wx - p.x) * 640 / p.w) : 0;
  *my = p.h > 0 ? int(int64_t(wy - p.y) * PC_SCREEN_H / p.h) : 0;
}

void pc_dac_colours(const uint8_t* dac, bool graphics_mode, uint32_t (*pack)(void*, uint8_t, uint8_t, uint8_t),
                    void* context, uint32_t colours[256]) {
  const uint32_t black = pack(context, 0, 0, 0);
  for (int i = 0; i < 256; i++) {
    if (!graphics_mode) {
      colours[i] = black;
      continue;
    }
    uint8_t c[3];
    for (int k = 0; k < 3; k++) {
      const uint8_t v = dac[i * 3 + k] & 63;
      c[k] = uint8_t((v << 2) | (v >> 4));
    }
    colours[i] = pack(context, c[0], c[1], c[2]);
  }
}
