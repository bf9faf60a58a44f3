// Named pictures of the editor's screens for a person to look at, written only when asked:
//   KIV_EDITOR_SNAPSHOTS=DIR build/tests/kfedit/test_kfedit --gtest_filter='EditorScript.Snapshots*'
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/kfedit/editor_run.h"

namespace {

// Plays one scripted editor session and copies pictures taken at chosen moments into a directory
// under readable names. One table drives both ends: its times go to the run as a list, then pick
// out the picture files to copy. The test checks that the run ends cleanly and the pictures exist,
// not what they show.
TEST_F(EditorScript, SnapshotsOfEveryScreenWhenAsked) {
  const char* out = std::getenv("KIV_EDITOR_SNAPSHOTS");
  if (!out) GTEST_SKIP() << "set KIV_EDITOR_SNAPSHOTS=DIR to write the pictures";
  struct Shot {
    int ms;
    const char* name;
  };
  // One key every 100 ms from 500 ms on (keyScript); the shots fall between the keys.
  const std::string keys =
      "F3 F6 F1 Enter F6 F1 F6 F2 F4 t e s t Enter F2 F6 Esc "                       // 500..2100
      "PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn Q Q Q Q Q Q Q Q Enter F4 "  // 2200..4100
      "F6 F6 F6 F6 F6 Space Backspace P P P P Left Left Left Left Left F6 "          // 4200..5800
      "Space Ctrl:2700 A A A A A A A A A A A A A A A A A A A A A A A A A F6 F6 Esc"; // 5900..8800
  // 400 comes before the first key at 500; 1550 falls after t and e (1400 and 1500), so the prompt
  // is caught half typed.
  const Shot shots[] = {
      {400, "01_main_no_objects"},     {650, "02_object_selector"},
      {850, "03_main_with_a_cube"},    {1050, "04_help"},
      {1550, "05_prompt_save_as"},     {1950, "06_anim_selector"},
      {2150, "07_main_after_saving"},  {4250, "08_playback"},
      {4850, "09_camera_mode"},        {5850, "10_camera_moved_and_turned"},
      {8650, "11_view_pulled_back_with_the_camera_marker"},
  };
  std::string times;
  for (const Shot& s : shots) times += (times.empty() ? "" : ",") + std::to_string(s.ms);
  const EditorRun r = run(keyScript(keys), false, {{"KIV_SNAPSHOTS", times}});
  expectCleanEnd(r);
  fs::create_directories(out);
  for (const Shot& s : shots) {
    const fs::path from = dir / "rec" / ("snap_" + std::to_string(s.ms) + ".png");
    ASSERT_TRUE(fs::exists(from)) << from;
    // Overwriting lets a second run refresh the same directory instead of failing on names already
    // there.
    fs::copy_file(from, fs::path(out) / (std::string(s.name) + ".png"), fs::copy_options::overwrite_existing);
  }
}

}  // namespace
