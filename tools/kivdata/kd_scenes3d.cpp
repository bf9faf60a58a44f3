// The five 3D flights of act one: extruded lettering for the title and the two questions, and
// the drink's bottles, cans, glass and caps. Every flight is a few camera shots joined by cuts,
// each shot one eased move, and each ends in time for the song position the act waits for
// after it (the lengths below are worked out against the songs' layout).
#include "tools/kivdata/kd_scenes3d.h"

#include <algorithm>
#include <string>

#include "tools/kivdata/kd_letters.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_mesh.h"

namespace {

// World units per letter unit, and the lettering's depth.
constexpr int LETTER_SCALE = 4;
constexpr int LETTER_DEPTH = 64;

// Playback ends at the last key. The frame driver drops the part of a tick left over after each
// whole update period, so at both act rates (30 and 24) a flight steps about 24 frames a second
// (41.4 ms a frame), and about 21.5 when each frame also waits for a retrace (46.4 ms).
//  LOGO3 starts after the fade at the "wenz" song's position 2 (row 4) and must end before
//  position 3, 6.4 s later: 121 frames take 5.6 s, leaving 0.8 s of the final pose.
//  WHAT starts when the feedback effect ends at position 4 and must end before position 5
//  (6.9 s): 141 frames take 5.8 s.
//  WHO starts half a second into the "mind" song and must end before its position 1 (9.6 s):
//  191 frames take 7.9 s.
//  BEER and BEER2 start on the last row of a member-list beat (16 rows of 0.15 s) and end in
//  the first two rows three beats on (7.35 to 7.65 s later), so that the next group's first
//  name comes at once: 181 frames take 7.5 s.
constexpr int LOGO3_END = 120;
constexpr int WHAT_END = 140;
constexpr int WHO_END = 190;
constexpr int BEER_END = 180;
constexpr int BEER2_END = 180;

struct Pose {
  int x, y, z, ax, ay, az;
};

KdKey key(int frame, const Pose& p) { return KdKey{frame, p.x, p.y, p.z, p.ax, p.ay, p.az, 0}; }

Pose moved(const Pose& p, int dx, int dy, int dz, int ax, int ay, int az) {
  return Pose{p.x + dx, p.y + dy, p.z + dz, p.ax + ax, p.ay + ay, p.az + az};
}

std::string letterFile(char c) {
  return std::string("KIV1/LTR_") + (c == '?' ? std::string("QM") : std::string(1, c)) + ".ZOB";
}

KdMesh letterMesh(char c, KdOffset* offset) {
  std::vector<KdPiece> pieces;
  int width = 0;
  KdMesh mesh;
  if (kdLetterPieces(c, &pieces, &width)) kdExtrude(mesh, pieces, 0, LETTER_SCALE, LETTER_DEPTH);
  *offset = kdMeshCentre(mesh);
  return mesh;
}

// A word's letters at rest, centred on the origin: mesh file and pose.
struct Placed {
  std::string mesh;
  Pose rest;
};

std::vector<Placed> layWord(const char* word) {
  int total = 0;
  std::vector<int> widths;
  for (const char* c = word; *c; ++c) {
    std::vector<KdPiece> pieces;
    int w = 0;
    kdLetterPieces(*c, &pieces, &w);
    widths.push_back(w);
    total += w + (c[1] ? KD_LETTER_GAP : 0);
  }
  std::vector<Placed> out;
  int x = -total * LETTER_SCALE / 2;
  for (size_t i = 0; word[i]; ++i) {
    KdOffset o;
    letterMesh(word[i], &o);
    out.push_back({letterFile(word[i]), Pose{x + o.x, o.y + KD_LETTER_HEIGHT * LETTER_SCALE / 2, o.z, 0, 0, 0}});
    x += (widths[i] + KD_LETTER_GAP) * LETTER_SCALE;
  }
  return out;
}

// A point turned about the vertical axis through the origin, as the engine turns by an angle
// about y: (x, z) to (x cos + z sin, z cos - x sin).
void turnPoint(int& x, int& z, int degrees) {
  const int a = degrees * 4096 / 360;
  const int64_t c = kdCos(a), s = kdSin(a);
  const int64_t nx = c * x + s * z, nz = c * z - s * x;
  x = int((nx + (nx < 0 ? -8192 : 8192)) / 16384);
  z = int((nz + (nz < 0 ? -8192 : 8192)) / 16384);
}

// A camera shot: cut in at `from` at one place, glide to another by `to`, aimed all along.
// Places and aims are given in the scene's own frame, which stands turned by `turn` degrees
// about the vertical axis (see turnScene).
void shot(KdTrack& camera, int from, int to, const int (&start)[6], const int (&end)[6], int turn = 0) {
  int p[2][6];
  std::copy(start, start + 6, p[0]);
  std::copy(end, end + 6, p[1]);
  for (auto& q : p) turnPoint(q[0], q[2], turn), turnPoint(q[3], q[5], turn);
  camera.keys.push_back(kdCameraKey(from, p[0][0], p[0][1], p[0][2], p[0][3], p[0][4], p[0][5], KD_CUT));
  camera.keys.push_back(kdCameraKey(to, p[1][0], p[1][1], p[1][2], p[1][3], p[1][4], p[1][5]));
}

// The pipeline lights every face by one light fixed along the world's z axis, and the scene
// palette colours the shades by how much light a face takes: dim faces in violet, then teal,
// rose and gold (kdScenePalette). Turning a whole scene about the vertical axis, objects and
// cameras alike, leaves the picture as it was but lets the light fall from one side, so
// that the lettering's fronts take a shade of their own: each letter scene gets its colours.
// An object's turn adds to its angle about y, which the engine applies after the angle about
// x: exact while the angle about z is 0, as it is for the lettering at rest.
void turnScene(KdAnimation& a, int degrees) {
  for (KdTrack& t : a.objects)
    for (KdKey& k : t.keys) turnPoint(k.x, k.z, degrees), k.ay += degrees;
}

// The letter scenes' turns: the title faces the light (gold fronts), the first question
// takes it from the left at 40 degrees (rose fronts, lit left sides), the second from the
// right at 62 degrees (teal fronts, gold right sides).
constexpr int LOGO3_TURN = 0, WHAT_TURN = -40, WHO_TURN = 62;

// Texture rows of the drink meshes: label, glass and metal bands of the sheet.
constexpr int METAL_V = METAL_ROW + 4, AMBER_V = AMBER_ROW;

// The label takes the middle of the body, with amber glass above and below it, so that its
// rows stretch over no more height than the letters' proportions allow. The profiles of
// bottle, glass and cap keep their slopes either steep (within 15 degrees of upright) or
// flat (within 40 degrees of level), so that mirrored they take their colours from the
// mirrored studio or the overhead sky of the sheet and not from the label or the can's print;
// and each crease between two slopes is a pair of profile points (texture rows one apart), so
// the engine's vertex normals do not average the slopes into one that mirrors the label.
KdMesh bottle() {
  KdMesh m;
  kdLathe(m,
          {{0, -330, METAL_V}, {38, -330, METAL_V + 4}, {38, -330, METAL_V + 5}, {40, -318, METAL_V + 8},
           {40, -300, METAL_V + 12}, {40, -300, AMBER_V}, {34, -296, AMBER_V + 1}, {34, -296, AMBER_V + 2},
           {34, -200, AMBER_V + 2}, {40, -170, AMBER_V + 3}, {40, -170, AMBER_V + 4}, {98, -128, AMBER_V + 4},
           {98, -128, AMBER_V + 5}, {100, -110, AMBER_V + 5}, {100, -66, AMBER_V + 6}, {100, -66, 2},
           {100, 134, LABEL_ROWS - 3}, {100, 134, AMBER_V + 6}, {100, 200, AMBER_V + 7}, {96, 236, AMBER_V + 7},
           {96, 236, AMBER_V + 6}, {0, 240, AMBER_V + 6}},
          20, WRAP_U0, WRAP_SPAN);
  return m;
}

KdMesh can() {
  KdMesh m;
  kdLathe(m,
          {{0, -220, METAL_V}, {66, -220, METAL_V + 6}, {80, -206, METAL_V + 10}, {80, -196, METAL_V + 12},
           {80, -196, CAN_ROW}, {80, 190, CAN_ROW + CAN_ROWS - 1}, {80, 190, METAL_V + 4}, {70, 210, METAL_V + 8},
           {0, 212, METAL_V + 12}},
          18, WRAP_U0, WRAP_SPAN);
  return m;
}

KdMesh glass() {
  KdMesh m;
  // From the middle of the inside floor out, up the inner wall, over the rim, down the outside.
  kdLathe(m,
          {{0, 150, CHROME_ROW + 80}, {78, 150, CHROME_ROW + 72}, {78, 150, CHROME_ROW + 73}, {92, -236, CHROME_ROW + 8},
           {92, -236, CHROME_ROW + 9}, {96, -252, CHROME_ROW}, {96, -252, CHROME_ROW + 1}, {104, -248, CHROME_ROW + 8},
           {104, -248, CHROME_ROW + 9}, {90, 180, CHROME_ROW + 100}, {90, 180, CHROME_ROW + 101},
           {84, 200, CHROME_ROW + 112}, {84, 200, CHROME_ROW + 113}, {0, 200, CHROME_ROW + 120}},
          20);
  return m;
}

// A crown cap: a flat top, a steep bevel and a crimped side. Mirrored face-on, the top reads
// the sheet's centre; the bevel's normals lie more than 58 degrees off the cap's axis, so
// that they read the sheet's clamped border (sky, floor or the dark edge columns) all round
// and never its corners, where the label and the can's print lie.
KdMesh cap() {
  KdMesh m;
  kdLathe(m,
          {{0, -14, METAL_V}, {58, -14, METAL_V + 4}, {58, -14, METAL_V + 5}, {63, -6, METAL_V + 8},
           {63, -6, METAL_V + 9}, {62, 10, METAL_V + 12}, {62, 10, METAL_V + 13}, {0, 10, METAL_V + 14}},
          18);
  return m;
}

KdMesh emblem() {
  KdMesh m;
  kdExtrude(m, kdEmblemPieces(150, 48), 0, LETTER_SCALE, 96);
  return m;
}


struct Made {
  const char* name;
  KdMesh (*make)();
};
const Made made[] = {{"KIV1/PRISM.ZOB", emblem}, {"BOTTLE.ZOB", bottle}, {"CAN.ZOB", can},
                     {"GLASS.ZOB", glass}, {"CAP.ZOB", cap}};

// The drinks stand on a floor at y = 240; a mesh's designed origin is where its profile's zero
// lies, and its key adds the offset its centring took off.
Pose standing(const std::string& mesh, int x, int y, int z, int ax = 0, int ay = 0, int az = 0) {
  KdOffset o{0, 0, 0};
  for (const Made& m : made)
    if (mesh == m.name) {
      KdMesh built = m.make();
      o = kdMeshCentre(built);
    }
  return Pose{x + o.x, y + o.y, z + o.z, ax, ay, az};
}

KdAnimation logo3() {
  KdAnimation a;
  // The emblem turns two thirds of a turn behind the title and comes to rest above it: it is
  // lit as the letters are, so where it crossed them the word would not read.
  const Pose emblem = standing("KIV1/PRISM.ZOB", 0, -660, 300);
  a.objects.push_back({"KIV1/PRISM.ZOB", {key(0, moved(emblem, 0, 0, 0, 0, 0, -240)), key(LOGO3_END, emblem)}});
  // The letters flip in from above and below, one after another from the left.
  const std::vector<Placed> word = layWord("PRISMATIC");
  for (size_t i = 0; i < word.size(); ++i) {
    const int side = i % 2 ? -1 : 1, leave = 4 + 5 * int(i), land = 40 + 5 * int(i);
    const Pose start = moved(word[i].rest, 0, side * 1400, 900, side * 120, 0, 0);
    a.objects.push_back(
        {word[i].mesh, {key(0, start), key(leave, start), key(land, word[i].rest), key(LOGO3_END, word[i].rest)}});
  }
  KdTrack camA, camB;
  shot(camA, 0, 44, {-1900, 350, -1500, -500, 0, 0}, {-900, 150, -1900, -500, 0, 0});
  shot(camB, 44, 86, {1800, -700, -2100, 500, 0, 0}, {900, -350, -2600, 500, 0, 0});
  shot(camA, 86, LOGO3_END, {0, 0, -6500, 0, -250, 200}, {0, -250, -4600, 0, -250, 200});
  a.cameras = {camA, camB};
  turnScene(a, LOGO3_TURN);
  return a;
}

KdAnimation what() {
  KdAnimation a;
  const std::vector<Placed> word = layWord("WHAT?");
  // W, H, A, T swing round from edge-on; the question mark drops in and rocks to a stop.
  for (size_t i = 0; i < 4; ++i) {
    const int leave = 8 + 10 * int(i), land = 30 + 10 * int(i);
    const Pose start = moved(word[i].rest, 0, -120, 0, 0, 90, 0);
    a.objects.push_back(
        {word[i].mesh, {key(0, start), key(leave, start), key(land, word[i].rest), key(WHAT_END, word[i].rest)}});
  }
  const Pose q = word[4].rest, high = moved(q, 0, -2600, 0, 0, 0, 0);
  a.objects.push_back({word[4].mesh,
                       {key(0, high), key(64, high), key(88, q), key(100, moved(q, 0, 0, 0, 0, 0, 14)),
                        key(112, moved(q, 0, 0, 0, 0, 0, -8)), key(124, moved(q, 0, 0, 0, 0, 0, 4)),
                        key(WHAT_END, q)}});
  KdTrack camA, camB;
  shot(camA, 0, 60, {-1600, 150, -1700, -600, 0, 0}, {200, 100, -1700, 300, 0, 0}, WHAT_TURN);
  // The second shot looks down from the right over the whole word as the question mark drops.
  shot(camB, 60, 100, {1300, -1000, -2500, 200, -200, 0}, {1000, -700, -2800, 200, -200, 0}, WHAT_TURN);
  shot(camA, 100, WHAT_END, {0, 150, -2600, 0, 0, 0}, {0, 0, -3700, 0, 0, 0}, WHAT_TURN);
  a.cameras = {camA, camB};
  turnScene(a, WHAT_TURN);
  return a;
}

KdAnimation who() {
  KdAnimation a;
  const std::vector<Placed> word = layWord("WHO?");
  // The letters glide forward out of the dark one after another, each along the line from the
  // first shot's camera through its own place, so that far off it is small but already in its
  // place and never crosses a letter that has landed; then the question mark turns once round.
  const int eye[3] = {-250, 80, -2400};
  for (size_t i = 0; i < word.size(); ++i) {
    const Pose& rest = word[i].rest;
    const Pose start = moved(rest, 4 * (rest.x - eye[0]), 4 * (rest.y - eye[1]), 4 * (rest.z - eye[2]), 0, -60, 0);
    const int leave = 2 + 12 * int(i), land = 26 + 12 * int(i);
    std::vector<KdKey> keys = {key(0, start), key(leave, start), key(land, rest)};
    if (i == 3) keys.push_back(key(128, rest));
    keys.push_back(key(WHO_END, moved(rest, 0, 0, 0, 0, i == 3 ? 360 : 0, 0)));
    a.objects.push_back({word[i].mesh, keys});
  }
  // The second shot looks up from the right at the whole word, the third pulls back from it.
  KdTrack camA, camB, camC;
  shot(camA, 0, 64, {-400, 110, -2700, -60, 0, 0}, {eye[0], eye[1], eye[2], 0, 0, 0}, WHO_TURN);
  shot(camB, 64, 128, {900, 700, -2000, 0, 0, 0}, {600, 450, -2300, 0, 0, 0}, WHO_TURN);
  shot(camC, 128, WHO_END, {0, 0, -2100, 0, 0, 0}, {0, -80, -3400, 0, 0, 0}, WHO_TURN);
  a.cameras = {camA, camB, camC};
  turnScene(a, WHO_TURN);
  return a;
}

KdAnimation beer() {
  KdAnimation a;
  // The hero bottle turns its label to the camera; two more rise behind it and two cans drop
  // in tumbling before it.
  const Pose hero = standing("BOTTLE.ZOB", 0, 0, 0);
  a.objects.push_back({"BOTTLE.ZOB",
                       {key(0, hero), key(60, moved(hero, 0, 0, 0, 0, 300, 0)),
                        key(120, moved(hero, 0, 0, 0, 0, 420, 0)), key(BEER_END, moved(hero, 0, 0, 0, 0, 540, 0))}});
  for (int side : {-1, 1}) {
    const Pose rest = standing("BOTTLE.ZOB", side * 420, 0, 250, 0, 90 * side, 0);
    const Pose low = moved(rest, 0, 1500, 0, 0, 0, 0);
    a.objects.push_back({"BOTTLE.ZOB",
                         {key(0, low), key(50 + 8 * (side + 1), low), key(90 + 8 * (side + 1), rest),
                          key(BEER_END, moved(rest, 0, 0, 0, 0, 180 * side, 0))}});
  }
  for (int side : {-1, 1}) {
    // Turned a quarter round, so that the print's front (column 128) faces the camera and its
    // seam the back.
    const Pose rest = standing("CAN.ZOB", side * 230, 30, -315 - 15 * side, 0, 15 * side - 90, 0);
    const Pose high = moved(rest, 0, -1800, 0, 220, 0, 60 * side);
    const int leave = 56 + 6 * (side + 1);
    a.objects.push_back({"CAN.ZOB", {key(0, high), key(leave, high), key(leave + 30, rest), key(BEER_END, rest)}});
  }
  KdTrack camA, camB, camC;
  shot(camA, 0, 60, {0, -60, -1000, 0, 0, 0}, {0, 40, -800, 0, 20, 0});
  shot(camB, 60, 120, {-1500, -500, -1700, 0, 80, 0}, {-700, -300, -2100, 0, 80, 0});
  shot(camC, 120, BEER_END, {700, 320, -1100, 0, -50, 0}, {350, 200, -1300, 0, -50, 0});
  a.cameras = {camA, camB, camC};
  return a;
}

KdAnimation beer2() {
  KdAnimation a;
  // In front of the label picture a chrome glass rises and a chrome bottle comes down to meet
  // it; two caps roll past and come to rest between them, inside the picture; at the end glass
  // and bottle lean together.
  a.objects.push_back({"GLASS.ZOB",
                       {key(0, standing("GLASS.ZOB", -350, 1400, 0)), key(50, standing("GLASS.ZOB", -300, 40, 0, 0, 180)),
                        key(BEER2_END, standing("GLASS.ZOB", -280, 40, 0, 0, 360, 8))}});
  a.objects.push_back({"BOTTLE.ZOB",
                       {key(0, standing("BOTTLE.ZOB", 350, -1500, 100)),
                        key(56, standing("BOTTLE.ZOB", 300, 0, 100, 0, 200)),
                        key(BEER2_END, standing("BOTTLE.ZOB", 280, 0, 100, 0, 440, -8))}});
  // The caps roll in like coins with their tops turned square to the camera (90 degrees
  // about x) and turn only about the view's axis: a cap's top is flat, so all its corners
  // read one texel of the mirrored studio, and only this roll keeps that texel, and so the
  // top's colour, the same from frame to frame. Any tumble would sweep it across the sheet.
  a.objects.push_back({"CAP.ZOB",
                       {key(0, standing("CAP.ZOB", -1400, -500, -200, 90, 0, 0)),
                        key(90, standing("CAP.ZOB", -120, -270, -300, 90, 0, 1080)),
                        key(BEER2_END, standing("CAP.ZOB", -100, -280, -300, 90, 0, 1100))}});
  a.objects.push_back({"CAP.ZOB",
                       {key(0, standing("CAP.ZOB", 1400, 400, -200, 90, 0, 0)),
                        key(24, standing("CAP.ZOB", 1400, 400, -200, 90, 0, 0)),
                        key(100, standing("CAP.ZOB", 120, 190, -250, 90, 0, -1080)),
                        key(BEER2_END, standing("CAP.ZOB", 110, 195, -250, 90, 0, -1100))}});
  KdTrack camA, camB;
  shot(camA, 0, 110, {0, 0, -2100, 0, 0, 0}, {0, 0, -1900, 0, 0, 0});
  shot(camB, 110, BEER2_END, {-220, -120, -1750, 0, -40, 0}, {-120, -80, -1900, 0, -40, 0});
  a.cameras = {camA, camB};
  return a;
}

}  // namespace

KdAnimation kdSceneFlight(const char* file) {
  const std::string f = file;
  if (f == "KIV1/LOGO3.ZAN") return logo3();
  if (f == "KIV1/WHAT.ZAN") return what();
  if (f == "WHO.ZAN") return who();
  if (f == "BEER.ZAN") return beer();
  if (f == "BEER2.ZAN") return beer2();
  return {};
}

void kdScene3dFiles(std::vector<KdFile>& out) {
  for (char c : std::string("PRISMATCWHO?")) {
    KdOffset o;
    KdMesh m = letterMesh(c, &o);
    out.push_back({letterFile(c), kdZobBytes(m)});
  }
  for (const Made& m : made) {
    KdMesh mesh = m.make();
    kdMeshCentre(mesh);
    out.push_back({m.name, kdZobBytes(mesh)});
  }
  for (const char* name : {"KIV1/LOGO3.ZAN", "KIV1/WHAT.ZAN", "WHO.ZAN", "BEER.ZAN", "BEER2.ZAN"})
    out.push_back({name, kdZanBytes(kdSceneFlight(name))});
  out.push_back({"KOFF.MAP", kdKoffMap()});
}
