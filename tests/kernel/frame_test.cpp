// The frame driver: updates per frame from the tick count, key handling, and how effects end.
#include <gtest/gtest.h>

#include <vector>

#include "input/timer.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "platform/pc_test.h"

namespace {

// A scripted effect: draw stands in for the timer, adding a fixed number of ticks per frame;
// the keyboard device hands out one scripted key per frame.
struct Script {
  int updates_until_end = 1000;
  uint32_t ticks_per_draw = 0;
  std::vector<int> keys;          // key polled at frame i (0 past the end)
  std::vector<int> per_frame;     // updates run in each frame
  std::vector<int> keys_seen;     // key field seen by each update
  int updates = 0, draws = 0, inits = 0, polls = 0;
  int ticking_during_draw = -1;
};
Script* script;

int poll(InputDevice* device) {
  const size_t frame = static_cast<size_t>(script->polls++);
  device->key = frame < script->keys.size() ? script->keys[frame] : 0;
  device->ascii = device->key ? 'k' : 0;
  return device->key;
}

InputDevice fake_keyboard{.name = "KEYBOARD", .kind = 2, .open = nullptr, .close = nullptr,
                          .poll = poll, .users = 1, .shift = 0, .key = 0, .ascii = 0};

void init() { script->inits++; }
int update() {
  script->keys_seen.push_back(key_device->key);
  script->updates++;
  if (script->per_frame.size() < static_cast<size_t>(script->draws + 1)) script->per_frame.push_back(0);
  script->per_frame[script->draws]++;
  return script->updates < script->updates_until_end;
}
void draw() {
  if (script->per_frame.size() < static_cast<size_t>(script->draws + 1)) script->per_frame.push_back(0);
  script->draws++;
  script->ticking_during_draw = timer_ticking;
  timer_ticks += script->ticks_per_draw;
}

struct Frame : testing::Test {
  Script s;
  void SetUp() override {
    pc_test_reset();
    settings_reset();
    script = &s;
    key_device = &fake_keyboard;
    timer_rate = 70;
    timer_ticks = 0;
    timer_ticking = 0;
  }
  void TearDown() override {
    key_device = nullptr;
    settings_reset();
  }
  void run() { run_effect(init, update, draw); }
};

TEST(FramePacing, UpdatesDueTruncateTheTickQuotient) {
  const float per_update = 70.0f / 30.0f;
  struct Case {
    uint32_t elapsed;
    uint32_t due;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {7, 3}, {70, 30}, {71, 30}};
  for (const Case& c : cases) EXPECT_EQ(frame_updates_due(c.elapsed, per_update), c.due) << c.elapsed;
  // The difference is an unsigned 32-bit count across the counter's wrap.
  EXPECT_EQ(frame_updates_due(uint32_t{3} - uint32_t{0xFFFFFFFE}, per_update), 2u);
  // No rate measured: no undefined conversion, and no count the float loop cannot reach.
  EXPECT_EQ(frame_updates_due(0, 0.0f), 0u);
  EXPECT_EQ(frame_updates_due(5, 0.0f), 16777216u);
}

TEST_F(Frame, FiveTicksPerFrameRunTwoUpdatesNext) {
  s.ticks_per_draw = 5;
  s.updates_until_end = 7;
  run();
  EXPECT_EQ(s.inits, 1);
  EXPECT_EQ(s.per_frame, (std::vector<int>{1, 2, 2, 2}));
  EXPECT_EQ(s.draws, 4);
  EXPECT_EQ(s.ticking_during_draw, 1);
  EXPECT_EQ(timer_ticking, 0);
}

TEST_F(Frame, TicksBeyondWholeUpdatesAreDropped) {
  s.ticks_per_draw = 4;  // 4 / 2.333 = 1.71: one update a frame, the rest lost
  s.updates_until_end = 5;
  run();
  EXPECT_EQ(s.per_frame, (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(Frame, AnEffectEndingOnItsFirstUpdate) {
  s.updates_until_end = 1;
  s.ticks_per_draw = 3;
  run();
  EXPECT_EQ(s.updates, 1);
  EXPECT_EQ(s.draws, 1);  // paced: the ending update's frame is still drawn

  Script unpaced;
  unpaced.updates_until_end = 1;
  script = &unpaced;
  frame_skipping = 0;
  run();
  EXPECT_EQ(unpaced.updates, 1);
  EXPECT_EQ(unpaced.draws, 0);
}

TEST_F(Frame, EscEndsAfterItsFrameWhenPacedAndBeforeItWhenNot) {
  s.ticks_per_draw = 5;
  s.keys = {0, 1};
  run();
  EXPECT_EQ(s.per_frame, (std::vector<int>{1, 2}));
  EXPECT_EQ(s.draws, 2);

  Script unpaced;
  unpaced.keys = {0, 0, 1};
  script = &unpaced;
  frame_skipping = 0;
  run();
  EXPECT_EQ(unpaced.updates, 2);
  EXPECT_EQ(unpaced.draws, 2);
}

TEST_F(Frame, OnlyTheFirstUpdateOfAFrameSeesItsKey) {
  s.ticks_per_draw = 7;  // three updates a frame after the first
  s.keys = {0, 0x1E};
  s.updates_until_end = 4;
  run();
  EXPECT_EQ(s.keys_seen, (std::vector<int>{0, 0x1E, 0, 0}));
  EXPECT_EQ(fake_keyboard.key, 0);
  EXPECT_EQ(fake_keyboard.ascii, 0);
}

}  // namespace
