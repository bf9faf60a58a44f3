// Worlds and their key paths, WLD files, pointer arrays and keyframe animations with ZAN files.
#include "engine/keyframe.h"
#include "engine/ptrarray.h"
#include "engine/world.h"
#include "tests/engine/engine_fixture.h"
#include "tools/meshes/meshes.h"

namespace {

using Worlds = EngineTest;
using ::testing::HasSubstr;

// Nothing here checks the storage, so the path must have room for one more key. The first triple
// holds the angles and the second the position.
void addKey(Path* path, int32_t frame, int32_t valid, int32_t x) {
  path->keys[path->count++] = Key{frame, valid, {0, 0, 0}, {x, 0, 0}};
}

TEST_F(Worlds, CameraPathEasesBetweenKeys) {
  World* w = allocWorld(4);
  addKey(&w->cameraPath, 0, 1, 0);
  addKey(&w->cameraPath, 100, 1, 325);
  w->endFrame = 200;
  for (int32_t f = 0; f <= 50; f++) worldPlay(f, w);
  // Halfway, t = 0.5 and the curve gives (0.55 + 0.2625 + 0.1375) / 3.25 = 0.2923. Of 325 that is
  // 95, where a straight line would give 162.
  EXPECT_EQ(w->camera.position.x, 95);
  for (int32_t f = 51; f <= 100; f++) worldPlay(f, w);
  EXPECT_EQ(w->camera.position.x, 325);  // the second key reached
  w->camera.position.x = 7;
  worldPlay(200, w);  // the end frame changes nothing
  EXPECT_EQ(w->camera.position.x, 7);
  freeWorld(w);
}

// Played from frame 0 again after it advanced, a path takes its start values from key 0 while
// its segment stays where it was: with keys x = 100, 200, 600 at frames 0, 10, 20 and the path
// in segment 1, frame 0 gives t = (0 - 10) / 10 = -1, e = (-1.1 + 1.05 - 1.1) * 0.30769232,
// and x = 100 + e * (600 - 200) = -41.5 (truncated to -41), not 200 + e * 400 = 58.
TEST_F(Worlds, FrameZeroStartsFromKeyZeroWhereverThePathIs) {
  World* w = allocWorld(4);
  Object* o = meshCube(50);
  worldAddObjects(w, o);
  objectAllocPath(o, WORLD_KEYS);
  // The camera path and the object's path get the same keys, so both must show the same behaviour
  // at frame 0.
  for (Path* path : {&w->cameraPath, o->path}) {
    addKey(path, 0, 1, 100);
    addKey(path, 10, 1, 200);
    addKey(path, 20, 1, 600);
  }
  w->endFrame = 100;
  // Frames are played in order because the path remembers its segment between calls. Passing the
  // key at frame 10 moves it into segment 1.
  for (int32_t f = 0; f <= 15; f++) worldPlay(f, w);
  ASSERT_EQ(w->cameraPath.segment, 1);
  worldPlay(0, w);
  EXPECT_EQ(w->cameraPath.segment, 1);
  EXPECT_EQ(o->path->segment, 1);
  // The curve is worked out again with the shared scale, so a change of that constant fails at the
  // literal -41 and not only at the played positions.
  const float e = (1.1f * -1.0f + 1.05f * 1.0f + 1.1f * -1.0f) * PATH_CURVE_SCALE;
  EXPECT_EQ(static_cast<int32_t>(100.0f + e * 400.0f), -41);
  EXPECT_EQ(w->camera.position.x, -41);
  EXPECT_EQ(o->position.x, -41);
  freeWorld(w);
}

TEST_F(Worlds, AnEmptyKeyStopsInterpolation) {
  World* w = allocWorld(4);
  addKey(&w->cameraPath, 0, 1, 0);
  // The zero in the valid field marks this key as empty. Position 3 matches neither key, so it
  // would reveal even a jump to the first key at frame 0.
  addKey(&w->cameraPath, 10, 0, 500);
  w->endFrame = 50;
  cameraSetPosition(&w->camera, 3, 0, 0);
  for (int32_t f = 0; f < 10; f++) worldPlay(f, w);
  EXPECT_EQ(w->camera.position.x, 3);
  freeWorld(w);
}

TEST_F(Worlds, SaveThenLoadGivesTheSameKeys) {
  Object* cube = meshCube(100);
  ASSERT_TRUE(meshWriteBin(cube, "CUBE.BIN", BinForm::kiv2));
  file_register("CUBE.BIN");
  freeObject(cube);
  World* w = allocWorld(3);
  w->endFrame = 77;
  // Each pass moves the camera and then records its pose, giving keys at frames 0, 20 and 40 with
  // x = 0, 10 and 20.
  for (int32_t f = 0; f < 3; f++) {
    cameraSetPosition(&w->camera, f * 10, -f, 5);
    cameraSetAngles(&w->camera, f, 2 * f, 3 * f);
    worldRecordCameraKey(w, f * 20);
  }
  worldAddObjects(w, objectLoadBinary("CUBE.BIN", 0, fib2_file_ops));
  // The scene refers to its objects by file name, so the name must be set before saving for the
  // loaders to find the mesh again.
  worldNameObject(w, 0, "CUBE.BIN");
  Object* o = w->objects[0];
  objectSetPosition(o, 1, 2, 3);
  objectSetAngles(o, 4, 5, 6);
  // A key records the object's current pose, so the position and angles have to be set first.
  objectRecordKey(o, 9);
  worldSave("SCENE.WLD", w);
  file_register("SCENE.WLD");
  // Both loaders read the same file and must agree on the end frame, the keys and the object's
  // pose.
  for (World* back : {worldLoad("SCENE.WLD", fib2_file_ops), worldLoadSized("SCENE.WLD", fib2_file_ops)}) {
    EXPECT_EQ(back->endFrame, 77);
    ASSERT_EQ(back->cameraPath.count, 3);
    EXPECT_EQ(std::memcmp(back->cameraPath.keys, w->cameraPath.keys, 3 * sizeof(Key)), 0);
    ASSERT_EQ(back->objectCount, 1);
    Object* b = back->objects[0];
    ASSERT_EQ(b->path->count, 1);
    EXPECT_EQ(std::memcmp(b->path->keys, o->path->keys, sizeof(Key)), 0);
    EXPECT_EQ(b->position.z, 3);
    EXPECT_EQ(b->angles.y, 5);
    freeWorld(back);
  }
  freeWorld(w);
}

TEST_F(Worlds, FullStorageIsRefused) {
  Bytes many;
  // The header holds the object count, the camera key count and the end frame. Each key that
  // follows is eight integers: frame, valid, three angles and three position values. All 101 keys
  // are really present, so the refusal is about storage and not about a short file.
  many.i32(0).i32(101).i32(1);
  for (int i = 0; i < 101; i++) many.i32(i).i32(1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
  put("MANY.WLD", many.data);
  EXPECT_FATAL(worldLoad("MANY.WLD", fib2_file_ops), "has 101 camera keys, room for 100");
  // The huge count has no data behind it and must be refused as a count, before it is used to size
  // or read anything.
  put("HUGE.WLD", Bytes().i32(0x7fffffff).i32(0).i32(0).data);
  EXPECT_FATAL(worldLoadSized("HUGE.WLD", fib2_file_ops), "object count");
  World* w = allocWorld(WORLD_CAPACITY);
  for (int i = 0; i < WORLD_CAPACITY; i++) worldAddObjects(w, meshCube(10));
  // The world is exactly full here, so one more object is fatal, unlike surplus camera keys, which
  // are dropped when recorded.
  EXPECT_FATAL(worldAddObjects(w, w->objects[0]), "worldAddObjects: world object limit reached.");
  for (int i = 0; i < 120; i++) worldRecordCameraKey(w, i);  // recording past the storage is ignored
  EXPECT_EQ(w->cameraPath.count, WORLD_KEYS);
  freeWorld(w);
}

TEST_F(Worlds, PointerArraysGrowAndShrink) {
  int a = 1, b = 2, c = 3;
  void** array = resizePtrArray(nullptr, 0, 3);
  array[0] = &a, array[1] = &b, array[2] = &c;
  // Two slots open at index 1 of three elements, giving a, null, null, b, c. The array may move,
  // so the returned pointer replaces the old one.
  array = insertPtrElement(array, 3, 1, 2);
  EXPECT_EQ(array[0], &a);
  EXPECT_EQ(array[1], nullptr);
  EXPECT_EQ(array[3], &b);
  EXPECT_EQ(array[4], &c);
  // Removing the first of five leaves null, null, b, c, which puts b at index 2.
  array = deletePtrElement(array, 5, 0);
  EXPECT_EQ(array[2], &b);
  void** one = resizePtrArray(nullptr, 0, 1);
  // Deleting the last element releases the array itself and returns null. The count of live blocks
  // below would show a leak.
  EXPECT_EQ(deletePtrElement(one, 1, 0), nullptr);
  memFree(array, "t", "t.c", 1);
  EXPECT_EQ(mem_live_blocks(), 0);
  EXPECT_FATAL(insertPtrElement(nullptr, 0, 0, 1), "insertPtrElement: cannot insert into a NULL array!");
  EXPECT_FATAL(deletePtrElement(nullptr, 1, 0), "deletePtrElement: cannot delete from a NULL array!");
}

using Keyframes = EngineTest;

KeyFrame key(int32_t frame, float x, int32_t flags = 0) { return KeyFrame{frame, {x, 0, 0}, {0, 0, 0}, flags, 0}; }

// Builds the animation shared by several tests: a cube going from x = 0 to 100 over frames 0 to
// 10, and a camera made active at frame 0. The keys are locals, so later reads depend on kfAddKey
// keeping copies of its own.
Animation* twoKeyAnimation() {
  Animation* a = kfNewAnimation();
  const int32_t tIndex = kfAddObjectTrack(a, meshCube(10), "CUBE.ZOB");
  Track* t = a->objectTracks[tIndex];
  KeyFrame k0 = key(0, 0), k1 = key(10, 100);
  kfAddKey(t, &k0);
  kfAddKey(t, &k1);
  // The camera comes from memAlloc because the animation takes it over: kfFreeAnimation has to
  // release it for the live block count to return to zero.
  Camera* cam = static_cast<Camera*>(memAlloc(sizeof(Camera), "t", "t.c", 1));
  cameraInit(cam);
  const int32_t cIndex = kfAddCameraTrack(a, cam);
  Track* c = a->cameraTracks[cIndex];
  KeyFrame c0 = key(0, 0, KF_ACTIVE_CAMERA);
  kfAddKey(c, &c0);
  return a;
}

TEST_F(Keyframes, PlaybackFollowsTheEasingCurve) {
  Animation* a = twoKeyAnimation();
  kfCompile(a);
  // Events are distinct frames, so the three keys make two events.
  EXPECT_EQ(a->eventCount, 2);  // frames 0 and 10; the camera key shares frame 0
  Object* o = a->objectTracks[0]->object;
  EXPECT_EQ(kfPlayFrame(a), 1);
  EXPECT_EQ(o->position.x, 0);
  EXPECT_EQ(a->activeCamera, a->cameraTracks[0]->camera);
  EXPECT_EQ(kfPlayFrame(a), 1);  // frame 1: r = 1
  EXPECT_EQ(o->position.x, 0);
  for (int f = 2; f <= 10; f++) EXPECT_EQ(kfPlayFrame(a), 1);
  // r is the share of the way still to go and has not reached zero at the last frame. The curve at
  // 0.1 is about 0.037, so x is 100 - 3.7, truncated to 96, and playback never lands on the key's
  // 100.
  EXPECT_EQ(o->position.x, 96);  // r = 0.1
  // Frames 0 to 10 took eleven successful calls; the twelfth reports the end.
  EXPECT_EQ(kfPlayFrame(a), 0);
  EXPECT_THAT(slurp("debug.log"), HasSubstr("YABBA!"));
  EXPECT_THAT(slurp("debug.log"), HasSubstr("  keyframe 1 @ 10\n"));
  kfReset(a);
  EXPECT_EQ(kfPlayFrame(a), 1);
  EXPECT_EQ(o->position.x, 0);
  kfEditJumpTo(a, 5);
  // The jump goes straight to frame 5 without playing the frames before it, and there r is (10 -
  // 5) / 10 = 0.5.
  EXPECT_EQ(o->position.x, truncToInt(100 - 100 * kfCurve(0.5f)));
  o->position.x = 42;
  kfEditJumpTo(a, 11);  // beyond every key: left alone
  EXPECT_EQ(o->position.x, 42);
  kfFreeAnimation(a);
  EXPECT_EQ(mem_live_blocks(), 0);
}

TEST_F(Keyframes, ASingleEventEndsAtOnce) {
  Animation* a = kfNewAnimation();
  const int32_t tIndex = kfAddObjectTrack(a, meshCube(10), "C.ZOB");
  Track* t = a->objectTracks[tIndex];
  KeyFrame k = key(0, 5);
  kfAddKey(t, &k);
  kfCompile(a);
  // With one event there is no later one to move towards, so the very first call already reports
  // the end.
  EXPECT_EQ(kfPlayFrame(a), 0);
  kfFreeAnimation(a);
}

TEST_F(Keyframes, ZanSaveThenLoadGivesTheSameKeys) {
  Object* cube = meshCube(50);
  // The animation file stores the mesh by name only, so the mesh file has to exist before kfLoad
  // runs.
  ASSERT_TRUE(meshWriteZob(cube, "CUBE.ZOB"));
  file_register("CUBE.ZOB");
  freeObject(cube);
  Animation* a = twoKeyAnimation();
  // Values other than zero in fields that playback barely touches let the byte comparison below
  // catch a field that was not saved.
  a->objectTracks[0]->keys[1]->spare = 1234;
  a->objectTracks[0]->keys[1]->angles.z = 12.5f;
  kfSave("A.ZAN", a);
  Animation* b = kfLoad("A.ZAN");
  ASSERT_EQ(b->objectTrackCount, 1);
  ASSERT_EQ(b->cameraTrackCount, 1);
  EXPECT_STREQ(b->objectTracks[0]->name, "CUBE.ZOB");
  ASSERT_EQ(b->objectTracks[0]->keyCount, 2);
  for (int i = 0; i < 2; i++)
    EXPECT_EQ(std::memcmp(b->objectTracks[0]->keys[i], a->objectTracks[0]->keys[i], sizeof(KeyFrame)), 0);
  EXPECT_EQ(std::memcmp(b->cameraTracks[0]->keys[0], a->cameraTracks[0]->keys[0], sizeof(KeyFrame)), 0);
  EXPECT_EQ(b->cameraTracks[0]->camera->position.z, 0);  // placed by its key at frame 0
  kfFreeAnimation(a);
  kfFreeAnimation(b);
}

TEST_F(Keyframes, BadZanFilesAreRefused) {
  // After the ZAN1 mark come the object track count and the camera track count; an object track
  // then has a 64-byte name and its key count. The last three cases claim more keys or tracks than
  // the remaining bytes could hold, down to a single key with only four bytes left.
  struct Case { std::string bytes, message; } cases[] = {
      {"ZAN2", "Invalid ZAN file."},
      {Bytes().text("ZAN1").i32(1).i32(0).name("NOEXT", 64).i32(0).data, "object file has no extention!"},
      {Bytes().text("ZAN1").i32(1).i32(0).name("A.OBJ", 64).i32(0).data, "ooh, what a pooey object!"},
      {Bytes().text("ZAN1").i32(0).i32(1).i32(1000000).data, "more than its data can hold"},
      {Bytes().text("ZAN1").i32(0x10000000).i32(0).data, "more tracks than its data can hold"},
      {Bytes().text("ZAN1").i32(0).i32(1).i32(1).i32(0).data, "has 1 keys, more than its data can hold"},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::string name = "BAD" + std::to_string(i) + ".ZAN";
    put(name, cases[i].bytes);
    SCOPED_TRACE(name);
    EXPECT_FATAL(kfLoad(name.c_str()), cases[i].message);
  }
}

TEST_F(Keyframes, WorldFilesBecomeAnimations) {
  Object* cube = meshCube(50);
  ASSERT_TRUE(meshWriteZob(cube, "CUBE.ZOB"));
  file_register("CUBE.ZOB");
  freeObject(cube);
  Bytes w;
  w.i32(1).i32(2).i32(40);
  // The first camera key is valid, with angles 1, 2, 3 and position 10, 20, 30. The second, at
  // frame 40, has a valid field of 0 but is still converted.
  w.i32(0).i32(1).i32(1).i32(2).i32(3).i32(10).i32(20).i32(30);
  w.i32(40).i32(0).i32(0).i32(0).i32(0).i32(50).i32(0).i32(0);
  // The object entry is a 12-byte name, a key count of 1, and one key at frame 0 with angles 9, 8,
  // 7 and position 6, 5, 4. The six integers after it are the entry's own pose.
  w.name("CUBE.ZOB", 12).i32(1).i32(0).i32(1).i32(9).i32(8).i32(7).i32(6).i32(5).i32(4);
  w.i32(1).i32(1).i32(1).i32(2).i32(2).i32(2);
  put("S.WLD", w.data);
  Animation* a = kfLoadWorld("S.WLD");
  ASSERT_EQ(a->cameraTrackCount, 1);
  ASSERT_EQ(a->cameraTracks[0]->keyCount, 2);
  const KeyFrame* k = a->cameraTracks[0]->keys[0];
  EXPECT_EQ(k->flags, KF_ACTIVE_CAMERA);
  EXPECT_EQ(k->angles.y, 2);
  EXPECT_EQ(k->position.z, 30);
  EXPECT_EQ(a->cameraTracks[0]->keys[1]->flags, 0);
  ASSERT_EQ(a->objectTrackCount, 1);
  EXPECT_EQ(a->objectTracks[0]->object->position.x, 6);  // the key, not the entry's position
  // Loading already places the camera at its first key, before any frame is played.
  EXPECT_EQ(a->cameraTracks[0]->camera->position.x, 10);
  kfFreeAnimation(a);
}

}  // namespace
