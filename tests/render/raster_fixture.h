// A back-buffer block with guard bytes on both sides, set as the draw target; the memory
// manager and the engine's tables started once per test program.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "kernel/sysmem.h"
#include "video/driver.h"

class RasterTest : public testing::Test {
 protected:
  static constexpr int GUARD = 4096;
  static constexpr uint8_t GUARD_BYTE = 0xA5;

  void SetUp() override {
    static bool tablesReady = false;
    if (!tablesReady) {
      init_mem();
      startEngineTables();
      tablesReady = true;
    }
    block.assign(GUARD + BACK_BLOCK_BYTES + GUARD, GUARD_BYTE);
    std::fill(block.begin() + GUARD, block.begin() + GUARD + BACK_BLOCK_BYTES, 0);
    drawTarget = block.data() + GUARD;
  }

  uint8_t at(int x, int y) const { return block[GUARD + y * FRAME_W + x]; }
  uint8_t* buffer() { return block.data() + GUARD; }

  // Pixels set in row y, as a count.
  int rowCount(int y) const {
    int n = 0;
    for (int x = 0; x < FRAME_W; ++x) n += at(x, y) != 0;
    return n;
  }
  int countFrom(int firstByte) const {
    int n = 0;
    for (int i = firstByte; i < BACK_BLOCK_BYTES; ++i) n += block[GUARD + i] != 0;
    return n;
  }
  bool guardsIntact() const {
    for (int i = 0; i < GUARD; ++i) {
      if (block[i] != GUARD_BYTE || block[GUARD + BACK_BLOCK_BYTES + i] != GUARD_BYTE) return false;
    }
    return true;
  }

  std::vector<uint8_t> block;
};
