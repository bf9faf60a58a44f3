// Block lettering as convex pieces: stems, bars, slanted strokes and elliptic bands.
#include "tools/kivdata/kd_letters.h"

namespace {

// Angles in 1/4096 of a turn.
constexpr int DEG90 = 1024, DEG180 = 2048, DEG270 = 3072, TURN = 4096;

void quad(std::vector<KdPiece>& p, KdPoint a, KdPoint b, KdPoint c, KdPoint d) { p.push_back({a, b, c, d}); }

int letterI(std::vector<KdPiece>& p) {
  kdRect(p, 0, 0, 16, 80);
  return 16;
}

int letterT(std::vector<KdPiece>& p) {
  kdRect(p, 24, 0, 40, 64);
  kdRect(p, 0, 64, 24, 80), kdRect(p, 24, 64, 40, 80), kdRect(p, 40, 64, 64, 80);
  return 64;
}

int letterH(std::vector<KdPiece>& p) {
  for (int x : {0, 40}) kdRect(p, x, 0, x + 16, 32), kdRect(p, x, 32, x + 16, 48), kdRect(p, x, 48, x + 16, 80);
  kdRect(p, 16, 32, 40, 48);
  return 56;
}

// A with legs sloping one unit across for four up, a flat head and a bar.
int letterA(std::vector<KdPiece>& p) {
  quad(p, {0, 0}, {16, 0}, {22, 24}, {6, 24});
  quad(p, {6, 24}, {22, 24}, {26, 40}, {10, 40});
  quad(p, {10, 40}, {26, 40}, {32, 64}, {16, 64});
  quad(p, {48, 0}, {64, 0}, {58, 24}, {42, 24});
  quad(p, {42, 24}, {58, 24}, {54, 40}, {38, 40});
  quad(p, {38, 40}, {54, 40}, {48, 64}, {32, 64});
  quad(p, {22, 24}, {42, 24}, {38, 40}, {26, 40});
  kdRect(p, 16, 64, 32, 80), kdRect(p, 32, 64, 48, 80);
  return 64;
}

// W: two outer strokes down to split feet, two inner strokes up to a short middle peak.
int letterW(std::vector<KdPiece>& p) {
  quad(p, {16, 16}, {32, 16}, {16, 80}, {0, 80});
  quad(p, {20, 0}, {32, 0}, {32, 16}, {16, 16});
  quad(p, {32, 0}, {44, 0}, {48, 16}, {32, 16});
  quad(p, {32, 16}, {48, 16}, {56, 48}, {40, 48});
  quad(p, {40, 48}, {56, 48}, {56, 60}, {43, 60});
  quad(p, {56, 48}, {72, 48}, {69, 60}, {56, 60});
  quad(p, {64, 16}, {80, 16}, {72, 48}, {56, 48});
  quad(p, {68, 0}, {80, 0}, {80, 16}, {64, 16});
  quad(p, {80, 0}, {92, 0}, {96, 16}, {80, 16});
  quad(p, {80, 16}, {96, 16}, {112, 80}, {96, 80});
  return 112;
}

int letterM(std::vector<KdPiece>& p) {
  kdRect(p, 0, 0, 16, 56), kdRect(p, 0, 56, 16, 80);
  kdRect(p, 64, 0, 80, 56), kdRect(p, 64, 56, 80, 80);
  quad(p, {16, 56}, {40, 24}, {40, 48}, {16, 80});
  quad(p, {40, 24}, {64, 56}, {64, 80}, {40, 48});
  return 80;
}

// The stem and bowl shared by P and R.
void bowl(std::vector<KdPiece>& p) {
  kdRect(p, 0, 0, 16, 32), kdRect(p, 0, 32, 16, 48), kdRect(p, 0, 48, 16, 64), kdRect(p, 0, 64, 16, 80);
  kdRect(p, 16, 32, 28, 48), kdRect(p, 16, 64, 28, 80);
  kdBand(p, 28, 56, 28, 24, 12, 8, DEG270, DEG90 + TURN);
}

int letterP(std::vector<KdPiece>& p) {
  bowl(p);
  return 56;
}

int letterR(std::vector<KdPiece>& p) {
  bowl(p);
  quad(p, {40, 0}, {56, 0}, {28, 32}, {16, 32});
  return 56;
}

// S: a smaller upper bowl open to the right meets a larger lower bowl open to the left.
int letterS(std::vector<KdPiece>& p) {
  kdBand(p, 32, 59, 30, 21, 14, 5, 341, DEG270);
  kdBand(p, 32, 27, 32, 27, 16, 11, 2389, DEG90 + TURN);
  return 64;
}

int letterC(std::vector<KdPiece>& p) {
  kdBand(p, 32, 40, 32, 40, 16, 24, 455, 3641);
  return 64;
}

int letterO(std::vector<KdPiece>& p) {
  kdBand(p, 32, 40, 32, 40, 16, 24, 0, TURN);
  return 64;
}

// ?: an arch, a short tail on its left, a slanted descender, the stem and the dot.
int letterQuestion(std::vector<KdPiece>& p) {
  kdBand(p, 28, 60, 28, 20, 12, 4, 0, DEG180);
  kdRect(p, 0, 52, 16, 60);
  quad(p, {24, 36}, {40, 36}, {56, 60}, {40, 60});
  kdRect(p, 24, 20, 40, 36);
  kdRect(p, 24, 0, 40, 12);
  return 56;
}

}  // namespace

bool kdLetterPieces(char c, std::vector<KdPiece>* pieces, int* width) {
  pieces->clear();
  int w = 0;
  switch (c) {
    case 'A': w = letterA(*pieces); break;
    case 'C': w = letterC(*pieces); break;
    case 'H': w = letterH(*pieces); break;
    case 'I': w = letterI(*pieces); break;
    case 'M': w = letterM(*pieces); break;
    case 'O': w = letterO(*pieces); break;
    case 'P': w = letterP(*pieces); break;
    case 'R': w = letterR(*pieces); break;
    case 'S': w = letterS(*pieces); break;
    case 'T': w = letterT(*pieces); break;
    case 'W': w = letterW(*pieces); break;
    case '?': w = letterQuestion(*pieces); break;
    default: return false;
  }
  *width = w;
  return true;
}

std::vector<KdPiece> kdEmblemPieces(int r, int thickness) {
  std::vector<KdPiece> pieces;
  // Three band pieces a third of a turn each: a triangle frame with its point up.
  kdBand(pieces, 0, 0, r, r, r - thickness, r - thickness, DEG90, DEG90 + TURN, 1366);
  return pieces;
}
