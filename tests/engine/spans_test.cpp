// The textured fillers' span increments: from the integer parts of the span's two ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/cppoly.h"
#include "tests/render/raster_fixture.h"

namespace {

using TexturedSpans = RasterTest;

std::vector<uint8_t> uTexture() {  // texel value = u
  std::vector<uint8_t> t(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) t[i] = static_cast<uint8_t>(i & 255);
  return t;
}

// Row 5 of a triangle with a vertical edge at u = 10 and a long edge that gains 0.9 in u per
// row: the long edge reaches u = 14.5 (950270 in 16.16) there, five pixels from the vertical
// edge. The span's increment is ((14 - 10) * 65536) / 5, from the integer parts of its ends;
// the full-precision ends would step by (950270 - 655360) / 5 and end on 14.
TEST_F(TexturedSpans, IncrementsComeFromTheIntegerPartsOfTheEnds) {
  const auto tex = uTexture();
  struct Case {
    const char* what;
    TriTextured tri;
    int first;               // the span's first column on row 5
    std::vector<int> texels;  // row 5 from that column on
  } cases[] = {
      // u rises to the right: 10 + k * 52428 / 65536.
      {"rising", {0, 0, 0, 10, 10, 10, 10, 1, 10, 1, 19, 1}, 0, {10, 10, 11, 12, 13, 13}},
      // The mirror: the span runs from the long edge (14.5) down to the vertical edge, stepping
      // by ((10 - 14) * 65536) / 5; full precision would give 14, 13, 12, 11, 10, 10.
      {"falling", {20, 0, 20, 10, 10, 10, 10, 1, 10, 1, 19, 1}, 15, {14, 13, 12, 12, 11, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(block.begin() + GUARD, block.begin() + GUARD + BACK_BLOCK_BYTES, 0);
    TriTextured t = c.tri;
    drawTexturedTriangle(&t, tex.data());
    std::vector<int> row;
    for (size_t k = 0; k < c.texels.size(); ++k) row.push_back(at(c.first + static_cast<int>(k), 5));
    EXPECT_EQ(row, c.texels);
    if (c.first > 0) {
      EXPECT_EQ(at(c.first - 1, 5), 0);
    }
    EXPECT_EQ(at(c.first + static_cast<int>(c.texels.size()), 5), 0);
  }
}

// The same rule holds for every coordinate of every textured kind: the light-map p of the lit
// filler and the level of the level filler step like u.
TEST_F(TexturedSpans, EveryCoordinateFollowsTheRule) {
  std::vector<uint8_t> zero(TEXTURE_BYTES, 0);
  std::vector<uint8_t> light(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) light[i] = static_cast<uint8_t>(i & 255);  // value = p
  TriLitTextured lit{0, 0, 0, 10, 10, 10, 1, 1, 1, 1, 1, 1, 10, 1, 10, 1, 19, 1};
  drawLitTexturedTriangle(&lit, zero.data(), light.data());
  std::vector<int> row;
  for (int x = 0; x < 6; ++x) row.push_back(at(x, 5));
  EXPECT_EQ(row, (std::vector<int>{10, 10, 11, 12, 13, 13}));

  // Levels 0 and 7 over ten rows: on row 5 the long edge holds 3.5, the span steps by
  // ((3 - 0) * 65536) / 5 from 0 and ends on 2 (full precision would end on 3).
  std::fill(block.begin() + GUARD, block.begin() + GUARD + BACK_BLOCK_BYTES, 0);
  TriLevelTextured level{0, 0, 0, 10, 10, 10, 1, 1, 1, 1, 1, 1, 0, 0, 7};
  drawLevelTexturedTriangle(&level, zero.data());
  row.clear();
  for (int x = 0; x < 6; ++x) row.push_back(at(x, 5));
  EXPECT_EQ(row, (std::vector<int>{0, 0, 1, 1, 2, 2}));
}

}  // namespace

namespace {

// A plain pixel-by-pixel model of the textured fillers: 64-bit edges stepped row by row, each
// span's increments from the integer parts of its ends, each pixel from the integer parts of
// its coordinates. `put` writes one pixel from the coordinates' integer parts.
struct ModelCorner {
  int64_t x, y;
  int64_t q[4];
};
struct ModelEdge {
  int64_t x, dx, q[4], dq[4];
};

template <typename Put>
void modelTriangle(ModelCorner c[3], int n, uint8_t* out, const Put& put) {
  if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  if (c[2].y < c[1].y) std::swap(c[1], c[2]);
  if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  const int64_t y0 = c[0].y, ym = std::min<int64_t>(c[1].y, POLY_MAX_ROW), ye = std::min<int64_t>(c[2].y, POLY_MAX_ROW);
  if (y0 > POLY_MAX_ROW || ye == y0) return;
  auto start = [n](const ModelCorner& a, const ModelCorner& b) {
    ModelEdge e{};
    const int64_t rows = b.y - a.y;
    e.x = a.x * 65536;
    e.dx = (b.x - a.x) * 65536 / rows;
    for (int k = 0; k < n; ++k) {
      e.q[k] = a.q[k] * 65536;
      e.dq[k] = (b.q[k] - a.q[k]) * 65536 / rows;
    }
    return e;
  };
  auto advance = [n](ModelEdge& e, int64_t rows) {
    e.x += e.dx * rows;
    for (int k = 0; k < n; ++k) e.q[k] += e.dq[k] * rows;
  };
  auto span = [&](const ModelEdge& a, const ModelEdge& b, int64_t row) {
    const ModelEdge* ea = &a;
    const ModelEdge* eb = &b;
    int64_t xa = a.x >> 16, xb = b.x >> 16;
    if (xb < xa) {
      std::swap(xa, xb);
      std::swap(ea, eb);
    }
    if (xa == xb || xa > FRAME_W - 1 || xb < 0) return;
    const int64_t width = xb - xa;
    uint32_t q[4], dq[4];
    for (int k = 0; k < n; ++k) {
      q[k] = static_cast<uint32_t>(ea->q[k]);
      const int16_t difference = static_cast<int16_t>(static_cast<int32_t>(eb->q[k] >> 16) - static_cast<int32_t>(ea->q[k] >> 16));
      dq[k] = width <= INT32_MAX ? static_cast<uint32_t>(int64_t{difference} * 65536 / width) : 0;
    }
    if (xa < 0) {
      for (int k = 0; k < n; ++k) q[k] += dq[k] * static_cast<uint32_t>(-xa);
      xa = 0;
    }
    xb = std::min<int64_t>(xb, FRAME_W - 1);
    for (int64_t x = xa; x <= xb; ++x) {
      int32_t ints[4];
      for (int k = 0; k < n; ++k) {
        ints[k] = static_cast<int32_t>(q[k]) >> 16;
        q[k] += dq[k];
      }
      put(out + row * FRAME_W + x, ints);
    }
  };
  auto rows = [&](ModelEdge& longEdge, ModelEdge& shortEdge, int64_t from, int64_t to) {
    if (from < 0) {
      const int64_t skipped = std::min<int64_t>(to, 0) - from;
      advance(longEdge, skipped);
      advance(shortEdge, skipped);
      from = std::min<int64_t>(to, 0);
    }
    for (int64_t row = from; row < to; ++row) {
      span(longEdge, shortEdge, row);
      advance(longEdge, 1);
      advance(shortEdge, 1);
    }
  };
  ModelEdge longEdge = start(c[0], c[2]), shortEdge{};
  if (ym != y0) {
    shortEdge = start(c[0], c[1]);
    rows(longEdge, shortEdge, y0, ym);
  }
  if (ye != ym) {
    shortEdge = start(c[1], c[2]);
    rows(longEdge, shortEdge, ym, ye);
  }
}

uint32_t texelOf(int32_t u, int32_t v) { return (static_cast<uint32_t>(v & 255) << 8) | static_cast<uint32_t>(u & 255); }

class TexturedModel : public RasterTest {
 protected:
  // Corners mostly on and near the screen, some far outside it, a few at the ends of the
  // 32-bit range (spans and edges wider than any divisor table); coordinates past the clamps.
  int32_t corner(std::mt19937& random, bool y) {
    const uint32_t pick = random() % 16;
    if (pick == 0) return static_cast<int32_t>(random());
    if (pick < 4) return static_cast<int32_t>(random() % 4000) - 2000;
    return static_cast<int32_t>(random() % (y ? 360 : 400)) - 40;
  }
  void randomTriangle(std::mt19937& random, int32_t* xy, int32_t* coords, int n) {
    const int32_t x = corner(random, false), y = corner(random, true);
    const bool small = random() % 2 == 0;
    for (int i = 0; i < 3; ++i) {
      xy[2 * i] = small ? x + static_cast<int32_t>(random() % 41) - 20 : corner(random, false);
      xy[2 * i + 1] = small ? y + static_cast<int32_t>(random() % 41) - 20 : corner(random, true);
      for (int k = 0; k < n; ++k) coords[i * n + k] = static_cast<int32_t>(random() % 300) - 20;
    }
  }
};

// Every textured kind draws what the model draws, for triangles of every size and place, and
// its logged spans written again give the same pixels.
TEST_F(TexturedModel, EveryKindDrawsWhatThePixelModelDraws) {
  std::mt19937 random(20240611);
  std::vector<uint8_t> texture(TEXTURE_BYTES), light(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) {
    texture[i] = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());  // zeros for the mask
    light[i] = static_cast<uint8_t>(random());
  }
  std::vector<uint32_t> words(1 << 20);
  std::vector<uint8_t> model(BACK_BLOCK_BYTES), drawn;
  const SpanKind kinds[] = {SPAN_TEXTURED, SPAN_MASKED, SPAN_LIT, SPAN_LEVEL};
  for (SpanKind kind : kinds) {
    SCOPED_TRACE(kind);
    for (int trial = 0; trial < 400; ++trial) {
      SCOPED_TRACE(trial);
      const int n = kind == SPAN_LIT ? 4 : kind == SPAN_LEVEL ? 3 : 2;
      int32_t xy[6], coords[12];
      randomTriangle(random, xy, coords, n);
      // A background of its own under every trial, so that the masked pixels show.
      for (int i = 0; i < BACK_BLOCK_BYTES; ++i) model[i] = static_cast<uint8_t>(i * 7 + trial);
      std::copy(model.begin(), model.end(), buffer());

      ModelCorner mc[3];
      for (int i = 0; i < 3; ++i) {
        mc[i] = {xy[2 * i], xy[2 * i + 1], {}};
        for (int k = 0; k < n; ++k) {
          const bool level = kind == SPAN_LEVEL && k == 2;
          mc[i].q[k] = level ? std::clamp(coords[i * n + k], 0, 7) : std::clamp(coords[i * n + k], 1, 255);
        }
      }
      const uint8_t* tex = texture.data();
      const uint8_t* lm = light.data();
      modelTriangle(mc, n, model.data(), [&](uint8_t* pixel, const int32_t* q) {
        const uint8_t value = tex[texelOf(q[0], q[1])];
        if (kind == SPAN_TEXTURED) *pixel = value;
        if (kind == SPAN_MASKED && value != 0) *pixel = value;
        if (kind == SPAN_LIT) *pixel = static_cast<uint8_t>(value * 8 + lm[texelOf(q[2], q[3])]);
        if (kind == SPAN_LEVEL) *pixel = static_cast<uint8_t>(q[2] + value * 8);
      });

      SpanLog log{words.data(), static_cast<uint32_t>(words.size()), 0, 0, false, SPAN_NONE, nullptr, nullptr};
      spanLog = &log;
      const int32_t* c = coords;
      if (kind == SPAN_LIT) {
        TriLitTextured t{xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], c[0], c[1], c[4], c[5], c[8], c[9],
                         c[2], c[3], c[6], c[7], c[10], c[11]};
        drawLitTexturedTriangle(&t, tex, lm);
      } else if (kind == SPAN_LEVEL) {
        TriLevelTextured t{xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], c[0], c[1], c[3], c[4], c[6], c[7],
                           c[2], c[5], c[8]};
        drawLevelTexturedTriangle(&t, tex);
      } else {
        TriTextured t{xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], c[0], c[1], c[2], c[3], c[4], c[5]};
        if (kind == SPAN_MASKED) {
          drawMaskedTriangle(&t, tex);
        } else {
          drawTexturedTriangle(&t, tex);
        }
      }
      spanLog = nullptr;
      drawn.assign(buffer(), buffer() + BACK_BLOCK_BYTES);
      ASSERT_TRUE(drawn == model);
      ASSERT_TRUE(guardsIntact());
      ASSERT_FALSE(log.full);

      // The logged spans over the background again.
      if (log.spans > 0) {
        EXPECT_EQ(log.kind, kind);
      }
      for (int i = 0; i < BACK_BLOCK_BYTES; ++i) buffer()[i] = static_cast<uint8_t>(i * 7 + trial);
      replaySpans(log.words, log.spans, kind, tex, lm);
      drawn.assign(buffer(), buffer() + BACK_BLOCK_BYTES);
      ASSERT_TRUE(drawn == model);
    }
  }
}

}  // namespace
