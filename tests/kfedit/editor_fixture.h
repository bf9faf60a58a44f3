// In-process editor: the memory manager, the engine's tables, our engine font and a draw
// buffer, and an editor whose frames are driven key by key (no keyboard, no display).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "kernel/sysmem.h"
#include "kfedit/editor.h"
#include "kfedit/guard.h"
#include "tools/kivdata/kd_font.h"
#include "tools/kivdata/kd_palette.h"
#include "tools/meshes/meshes.h"
#include "video/driver.h"
#include "video/font.h"

// A fatal report inside a test fails it instead of ending the test program with status 0.
[[noreturn]] inline void editor_test_trap(int, const char* message) { throw std::runtime_error(message); }

struct EditorFixture : testing::Test {
  std::vector<uint8_t> font = kdFontBlock(KD_INK, KD_SHADE);
  std::vector<uint8_t> block = std::vector<uint8_t>(BACK_BLOCK_BYTES);
  KfEditor editor{};

  void SetUp() override {
    kfEditSetOuterTrap(editor_test_trap);
    testing::internal::CaptureStdout();
    init_mem();
    testing::internal::GetCapturedStdout();
    startEngineTables();
    engineFont = font.data();
    drawTarget = block.data();
    kfEditInit(&editor, meshCube(100));
  }
  void TearDown() override {
    kfEditFree(&editor);
    engineFont = nullptr;
    drawTarget = screenPtr;
    EXPECT_EQ(mem_live_blocks(), 0) << "the editor left memory allocated";
    reset_mem();
    kfEditSetOuterTrap(nullptr);
  }

  // One frame with a key (and modifier bits), the buffer cleared first as showFrame leaves it.
  void frame(int key = 0, int shift = 0) {
    std::memset(block.data(), 0, FRAME_BYTES);
    kfEditFrame(&editor, key, shift);
  }
  int32_t addCube() { return kfEditAddObject(editor.animation, meshCube(200), "CUBE.ZOB"); }
  Track* objectTrack(int i) { return editor.animation->objectTracks[i]; }
  Track* cameraTrack(int i) { return editor.animation->cameraTracks[i]; }

  // The pixels of `text` drawn alone at (x, y), and the same rectangle of the editor's frame.
  struct Patch {
    std::vector<uint8_t> expected, actual;
    // The text's own pixels are there, whatever shows between them.
    bool inked() const {
      for (size_t i = 0; i < expected.size(); i++)
        if (expected[i] && expected[i] != actual[i]) return false;
      return true;
    }
  };
  Patch textPatch(int x, int y, const char* text) {
    std::vector<uint8_t> alone(BACK_BLOCK_BYTES, 0);
    drawTarget = alone.data();
    drawText(x, y, text, engineFont);
    drawTarget = block.data();
    Patch p;
    const int w = textWidth(text, engineFont) + 1, h = fontLineHeight(engineFont);
    for (int row = y; row < y + h; row++)
      for (int col = x; col < x + w; col++) {
        p.expected.push_back(alone[row * FRAME_W + col]);
        p.actual.push_back(block[row * FRAME_W + col]);
      }
    return p;
  }
};
