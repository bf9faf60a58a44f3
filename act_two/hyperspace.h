// The hyperspace flight: two ships race at the viewer through a tunnel of light, a 256 x 256
// texture read through a polar map of the screen and streamed along it frame by frame.
#pragma once
#include <cstdint>

// A screen cell of the tunnel: the angle (0..4095) and the depth (1..196, the ring's radius
// in pixels) of the ring point that landed there; (0, 0) where none did.
struct TunnelCell {
  uint16_t angle;
  uint16_t depth;
};
// Room for every cell the construction can name: rows up to 202 (the off-screen points land
// on rows 201 and 202) and columns up to 160 + 196, which run into the next row.
inline constexpr int TUNNEL_CELLS = 202 * 320 + 357;
inline constexpr int TUNNEL_RINGS = 196;
inline constexpr int TUNNEL_TEXTURE_BYTES = 65536;
inline constexpr int TUNNEL_STEP = 2;  // what the offsets move each frame

// The tunnel's map and its texture offsets: zero at program start, the map filled once by
// buildTunnel, the offsets moved by every drawTunnel and kept from one call to the next.
struct Tunnel {
  TunnelCell map[TUNNEL_CELLS];
  uint8_t u;  // added to the angle's texture column
  uint8_t v;  // added to the depth's texture row
};
extern Tunnel tunnel;

// A map file: its first 768 bytes into picturePalette, of which DAC entries 0..254 are
// written (255 keeps its colour); then its next 65536 bytes into pictureBuffer, cleared first,
// so a short file leaves the rest of the texture 0.
void loadMapFile(const char* name);
// The map built from the tunnel tables (tunnelSin, tunnelCos, lineOffset): for each ring from
// the outside in, 4096 points, so a nearer ring overwrites a farther one where they meet.
// Points off the top or the left of the screen land on rows 201 and 202 or column 321.
void buildTunnelMap();
// The overlay and the screen cleared, "tunnel.map" loaded, and the map built.
void buildTunnel();
// One tunnel frame into overlayBuffer: each screen cell shows the texel at row (depth + v),
// column (angle / 16 + u), both modulo 256; then u and v move on by TUNNEL_STEP.
void drawTunnel();

// The ships' paths: SHIP2 flies once, then the skiff four times, 1000 units a frame from far
// ahead to just behind the viewer; the swoosh sounds as each comes close.
inline constexpr int32_t HYPERSPACE_SHIP_FROM = 23150;
inline constexpr int32_t HYPERSPACE_SKIFF_FROM = 23250;
inline constexpr int32_t HYPERSPACE_STEP = 1000;
inline constexpr int32_t HYPERSPACE_BEHIND = -1000;  // the flights end before this depth
inline constexpr int32_t HYPERSPACE_SHIP_SWOOSH = 5150;
inline constexpr int32_t HYPERSPACE_SKIFF_SWOOSH = 6250;
inline constexpr int HYPERSPACE_SKIFF_PASSES = 4;
inline constexpr uint32_t HYPERSPACE_SWOOSH_HZ = 15000;
