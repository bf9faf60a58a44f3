// The space battle: eleven recorded shots in three groups, with the radio call before the
// first, explosions at fixed frames, a laser beam, and a shot under fire that turns red.
#pragma once
#include <cstdint>

struct World;

inline constexpr int BATTLE_SHOTS = 11;
// Worlds held at once, indexed by scenePart.
inline constexpr int BATTLE_WORLD_SLOTS = 4;
inline constexpr int8_t NO_OBJECT = -1;

// An event's white flash, and the palette it returns to.
enum class ShotFlash : uint8_t { none, space, picture };

// At the frameIndex an update step reaches: the voice on the radio, or explosions started in
// these objects, then (in one shot) the rings' radii set to 10, 15, 1 and 25, then the white
// flash.
struct ShotEvent {
  int32_t frame;  // 0: no event
  bool radioVoice;
  int8_t objects[2];
  bool setRingRadii;
  ShotFlash flash;
};

// explodeStep of these objects in every draw step from frameIndex `from` on.
struct ShotDebris {
  int32_t from;  // 0: none
  int8_t objects[2];
};

// The laser of a shot: none; the beam from object 1's vertex 122 to object 0's vertex 1 from
// frame laserFrom on; or the laser sound from laserFrom to laserTo, with a red shift of
// picturePalette on odd frames.
enum class ShotLaser : uint8_t { none, beam, fire };
inline constexpr int32_t BEAM_OBJECT = 1, BEAM_VERTEX = 122;
inline constexpr int32_t TARGET_OBJECT = 0, TARGET_VERTEX = 1;

struct BattleShot {
  const char* world;
  int32_t framesPerUpdate;  // world frames each update step plays
  int32_t endAt;            // the shot ends once frameIndex reaches it (0: no cap)
  ShotEvent events[2];
  ShotDebris debris[2];
  ShotLaser laser;
  int32_t laserFrom, laserTo;
  int32_t dressedObjects;   // leading objects the running order gives a texture and shading
};

// The shots in playing order: group 1 is shots 0..3, group 2 shots 4..6, group 3 shots 7..10.
extern const BattleShot battleShots[BATTLE_SHOTS];

// Ends the act through exitWithMessage, naming the world, when `world` lacks an object or a
// vertex that `shot` uses: an exploding object's middle vertex, the beam's two vertices, the
// objects the running order dresses.
void checkShotWorld(const BattleShot& shot, const World* world);
// worldLoad of the shot's world, then checkShotWorld.
World* loadShotWorld(const BattleShot& shot);

// Plays `shot` over `world` through playScene with battleUpdate and battleDraw.
void playBattleShot(const BattleShot& shot, World* world);
// Makes `shot` and `world` the ones the steps below play, until endBattleShot.
void beginBattleShot(const BattleShot& shot, World* world);
void endBattleShot();
// The update step: one or two world frames, then the shot's events at the frameIndex reached;
// 0 once the shot's cap or the world's last frame is reached.
int32_t battleUpdate();
// The draw step: the last frame shown, the back buffer cleared, stars and world drawn, then
// the shot's debris and its laser.
void battleDraw();
